/*
 * Tests for the settings panel. They check how the effect list turns into a byte string and back,
 * how ApplySettingsToControls puts a Settings onto the radio buttons, check boxes and edits, and
 * how SettingsFromControls reads them back. Select and SetChecked stand in for user clicks, so the
 * panel's own rules run: the position group is switched on and off, and the last exit condition
 * cannot be unticked. Some tests pass through a MemorySettingsStore with WriteSettings and
 * ReadSettings to show what a panel writes when it closes, compared with what the saver reads.
 */
#include <gtest/gtest.h>

#include "settings/config_panel.h"
#include "settings/memory_settings_store.h"

namespace gb {
namespace {

// Builds a string from raw byte values so a selection can hold bytes such as 0 or 255. Each int is
// narrowed to char, so Bytes({1, 5, 116}) is a three-character string.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Maps list index i to effect number i + 1 and scans upward, so the result is always ascending.
// For example, ticked[0] gives effect 1.
std::vector<int> TickedEffects(const EffectList& list) {
  std::vector<int> effects;
  for (int i = 0; i < kEffectCount; ++i) {
    if (list.ticked[i]) effects.push_back(i + 1);
  }
  return effects;
}

TEST(Effects, EncodeGivesTheTickedNumbersInAscendingOrder) {
  EffectList list;
  // Indices 115, 0 and 4 are effects 116, 1 and 5. They are set out of order to show that the
  // encoding sorts them.
  list.ticked[115] = list.ticked[0] = list.ticked[4] = true;
  EXPECT_EQ(EncodeEffects(list), Bytes({1, 5, 116}));
  EXPECT_EQ(EncodeEffects(EffectList{}), "");
}

TEST(Effects, DecodeTicksExactlyTheListedEffects) {
  struct Case {
    std::string selection;
    std::vector<int> ticked;
    std::string reencoded;
  };
  // Each case holds the input bytes, the effect numbers left ticked, and what encoding that list
  // gives again. Bytes outside 1..116 (0, 117, 255) tick nothing.
  const Case cases[] = {
      {Bytes({1, 5, 116}), {1, 5, 116}, Bytes({1, 5, 116})},
      {Bytes({3, 3, 7}), {3, 7}, Bytes({3, 7})},        // a repeated byte ticks its entry once
      {Bytes({116, 2, 50}), {2, 50, 116}, Bytes({2, 50, 116})},
      {"", {}, ""},                                      // empty: every effect unticked
      {Bytes({0, 117, 255, 9}), {9}, Bytes({9})},        // no effect number: skipped
  };
  for (const Case& c : cases) {
    EffectList list;
    list.ticked.fill(true);  // decoding starts by unticking everything
    DecodeEffects(c.selection, list);
    EXPECT_EQ(TickedEffects(list), c.ticked) << testing::PrintToString(c.selection);
    // Re-encoding from the list shows that decoding normalises: repeats collapse and the order
    // becomes ascending.
    EXPECT_EQ(EncodeEffects(list), c.reencoded);
  }
}

TEST(Effects, SelectAllAndSelectNone) {
  ConfigPanel panel;
  panel.btnSelectAllClick();
  EXPECT_EQ(panel.lbEffects.TickedCount(), kEffectCount);
  // One byte per ticked effect, so selecting all gives exactly kEffectCount bytes.
  EXPECT_EQ(EncodeEffects(panel.lbEffects).size(), size_t{kEffectCount});
  panel.btnSelectNoneClick();
  EXPECT_EQ(panel.lbEffects.TickedCount(), 0);
}

TEST(SizeAndPosition, StretchCodeSelectsTheButtonsAndWritesBack) {
  struct Case {
    int32_t stretch;
    RadioButton ConfigPanel::*size;
    RadioButton ConfigPanel::*position;
    bool positionEnabled;
    int32_t written;
  };
  // Member pointers let one table name the size and position buttons expected for each Stretch
  // code. Only codes 2 to 5 (no resize, resize only if big) enable the position group. The odd
  // codes of those pairs pick the random position.
  const Case cases[] = {
      {0, &ConfigPanel::rbSizeResize, &ConfigPanel::rbPosCenter, false, 0},
      {1, &ConfigPanel::rbSizeStretch, &ConfigPanel::rbPosCenter, false, 1},
      {2, &ConfigPanel::rbSizeNone, &ConfigPanel::rbPosCenter, true, 2},
      {3, &ConfigPanel::rbSizeNone, &ConfigPanel::rbPosRandom, true, 3},
      {4, &ConfigPanel::rbSizeResizeBig, &ConfigPanel::rbPosCenter, true, 4},
      {5, &ConfigPanel::rbSizeResizeBig, &ConfigPanel::rbPosRandom, true, 5},
      // No button for these: the design state (resize, centre) stays and is written back.
      {6, &ConfigPanel::rbSizeResize, &ConfigPanel::rbPosCenter, false, 0},
      {-1, &ConfigPanel::rbSizeResize, &ConfigPanel::rbPosCenter, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stretch);
    ConfigPanel panel;
    Settings s;
    s.Stretch = c.stretch;
    ApplySettingsToControls(s, panel);
    // The bools add as 0 or 1, so a sum of 1 means exactly one size button is checked.
    int checkedSizes = panel.rbSizeResize.checked + panel.rbSizeResizeBig.checked + panel.rbSizeStretch.checked +
                       panel.rbSizeNone.checked;
    EXPECT_EQ(checkedSizes, 1);
    EXPECT_TRUE((panel.*c.size).checked);
    EXPECT_TRUE((panel.*c.position).checked);
    EXPECT_EQ(panel.rbPosCenter.checked + panel.rbPosRandom.checked, 1);
    EXPECT_EQ(panel.gbPosition.enabled, c.positionEnabled);
    EXPECT_EQ(panel.rbPosCenter.enabled, c.positionEnabled);
    EXPECT_EQ(panel.rbPosRandom.enabled, c.positionEnabled);
    // Codes 0 to 5 are written back unchanged. Codes with no button come back as 0, the design
    // state.
    EXPECT_EQ(SettingsFromControls(panel).Stretch, c.written);
  }
}

TEST(SizeAndPosition, SwitchingBackToResizeWritesZeroAndReadsBackAsResize) {
  ConfigPanel panel;
  panel.Select(panel.rbSizeNone);
  EXPECT_TRUE(panel.gbPosition.enabled);
  panel.Select(panel.rbPosRandom);
  EXPECT_EQ(SettingsFromControls(panel).Stretch, 3);
  // Going from a position-using size back to resize disables the group, but it does not reset
  // which position button is checked.
  panel.Select(panel.rbSizeResize);
  EXPECT_FALSE(panel.gbPosition.enabled);
  EXPECT_TRUE(panel.rbPosRandom.checked);  // the position button keeps its state, unused

  MemorySettingsStore store;
  ASSERT_TRUE(WriteSettings(store, "T", SettingsFromControls(panel)).ok());
  Settings back;
  // Preset to 5 so that reading 0 proves the stored value replaced it.
  back.Stretch = 5;
  ASSERT_TRUE(ReadSettings(store, "T", back).ok());
  EXPECT_EQ(back.Stretch, 0);
  ConfigPanel reopened;
  ApplySettingsToControls(back, reopened);
  EXPECT_TRUE(reopened.rbSizeResize.checked);
}

TEST(SizeAndPosition, SelectingStretchDisablesThePositionGroup) {
  ConfigPanel panel;
  panel.Select(panel.rbSizeResizeBig);
  EXPECT_TRUE(panel.gbPosition.enabled);
  // The size group's tag follows the checked size and position. Resize-if-big with centre gives 4,
  // and stretch gives 1.
  EXPECT_EQ(panel.gbSize.tag, 4);
  panel.Select(panel.rbSizeStretch);
  EXPECT_FALSE(panel.gbPosition.enabled);
  EXPECT_FALSE(panel.rbPosCenter.enabled);
  EXPECT_EQ(panel.gbSize.tag, 1);
  EXPECT_FALSE(panel.rbSizeResizeBig.checked);
}

TEST(Order, RadioButtonsSetTheTag) {
  ConfigPanel panel;
  // Clicked in descending tag order so that every click changes the tag. The tag is the value
  // written as DisplayOrder.
  const std::pair<RadioButton ConfigPanel::*, int32_t> clicks[] = {
      {&ConfigPanel::rbMixed, 2}, {&ConfigPanel::rbRandom, 1}, {&ConfigPanel::rbSequential, 0}};
  for (auto [button, tag] : clicks) {
    panel.Select(panel.*button);
    EXPECT_EQ(panel.gbOrder.tag, tag);
    EXPECT_EQ(panel.rbSequential.checked + panel.rbRandom.checked + panel.rbMixed.checked, 1);
    EXPECT_EQ(SettingsFromControls(panel).DisplayOrder, tag);
  }
}

// The exit conditions are mouse move, mouse button, keyboard and Escape. SetChecked(false) on the
// last one still ticked is undone, so at least one way to leave the saver always stays on.
TEST(ExitRule, UntickingTheLastExitBoxTicksItAgain) {
  ConfigPanel panel;
  panel.SetChecked(panel.cbExitMouseMove, false);
  panel.SetChecked(panel.cbExitMouseButton, false);
  EXPECT_TRUE(panel.cbExitKeyboard.checked);
  panel.SetChecked(panel.cbExitKeyboard, false);
  EXPECT_TRUE(panel.cbExitKeyboard.checked);
  panel.SetChecked(panel.cbExitEscape, true);
  panel.SetChecked(panel.cbExitKeyboard, false);  // Escape is still on: allowed
  EXPECT_FALSE(panel.cbExitKeyboard.checked);
  panel.SetChecked(panel.cbExitEscape, false);
  EXPECT_TRUE(panel.cbExitEscape.checked);
  // Other boxes are not exit conditions.
  panel.SetChecked(panel.cbLoop, false);
  EXPECT_FALSE(panel.cbLoop.checked);
}

TEST(ExitRule, StoredSettingsWithNoExitConditionLeaveOneOn) {
  // None stored: the last box switched off (the keyboard box) stays on.
  Settings s;
  s.ExitMouseMove = s.ExitMouseButton = s.ExitKeyboard = s.ExitESC = false;
  ConfigPanel panel;
  // Applying stored settings runs the same exit rule. The four boxes are set in order, so the
  // keyboard box, the last one switched off while the others are already off, is ticked again.
  ApplySettingsToControls(s, panel);
  EXPECT_FALSE(panel.cbExitMouseMove.checked);
  EXPECT_FALSE(panel.cbExitMouseButton.checked);
  EXPECT_TRUE(panel.cbExitKeyboard.checked);
  EXPECT_FALSE(panel.cbExitEscape.checked);

  s.ExitESC = true;  // only Escape: shown and written back as it is

  ConfigPanel other;
  ApplySettingsToControls(s, other);
  EXPECT_FALSE(other.cbExitMouseMove.checked);
  EXPECT_FALSE(other.cbExitMouseButton.checked);
  EXPECT_FALSE(other.cbExitKeyboard.checked);
  EXPECT_TRUE(other.cbExitEscape.checked);
  Settings written = SettingsFromControls(other);
  EXPECT_FALSE(written.ExitKeyboard);
  EXPECT_TRUE(written.ExitESC);
}

// Every value here is inside the controls' ranges, and the effect bytes are already ascending and
// unique. So showing the settings and reading them straight back must give an equal Settings.
TEST(ApplySettingsToControls, ClosingUnchangedWritesTheSameSettings) {
  Settings s;
  s.Seconds = 17;
  s.Stretch = 5;
  s.DisplayOrder = 1;
  s.DesktopStart = true;
  s.Loop = false;
  s.Mute = true;
  s.ShuffleMelody = true;
  s.Effect = Bytes({2, 9, 115});
  s.EffectSpeed = 8;
  s.PlayOneRandom = true;
  s.ExitMouseMove = false;
  s.ExitESC = true;
  ConfigPanel panel;
  ApplySettingsToControls(s, panel);
  EXPECT_EQ(panel.gbOrder.tag, 1);
  EXPECT_TRUE(panel.rbRandom.checked);
  EXPECT_EQ(SettingsFromControls(panel), s);
}

TEST(ApplySettingsToControls, ValuesOutsideTheControlsRangesShowTheNearestEnd) {
  struct Case {
    int32_t seconds, speed;
    int32_t writtenSeconds, writtenSpeed;
  };
  // The seconds edit holds 1..60 and the speed control holds 1..10. Values outside these are shown
  // at the nearest end, for example 90 as 60 and -4 as 1, and that shown value is what gets
  // written.
  const Case cases[] = {{90, 4, 60, 4}, {0, 0, 1, 1}, {-4, 11, 1, 10}, {60, 10, 60, 10}};
  for (const Case& c : cases) {
    Settings s;
    s.Seconds = c.seconds;
    s.EffectSpeed = c.speed;
    ConfigPanel panel;
    ApplySettingsToControls(s, panel);
    Settings written = SettingsFromControls(panel);
    EXPECT_EQ(written.Seconds, c.writtenSeconds) << c.seconds;
    EXPECT_EQ(written.EffectSpeed, c.writtenSpeed) << c.speed;
  }
}

TEST(ApplySettingsToControls, SecondsNinetyReadsAsNinetyAndTheClosedPanelWritesSixty) {
  MemorySettingsStore store;
  store.Put("T", "Seconds", 90);
  Settings s;
  ASSERT_TRUE(ReadSettings(store, "T", s).ok());
  // SanitizeSettings leaves 90 alone because its range rule only raises values below 1. So the
  // saver runs with 90 while the panel can show at most 60.
  SanitizeSettings(s);
  EXPECT_EQ(s.Seconds, 90);  // what the saver uses
  ConfigPanel panel;
  ApplySettingsToControls(s, panel);
  EXPECT_EQ(panel.edSeconds.value, 60);
  // Closing the panel writes the clamped 60, which replaces the 90 in the store.
  ASSERT_TRUE(WriteSettings(store, "T", SettingsFromControls(panel)).ok());
  Settings back;
  ASSERT_TRUE(ReadSettings(store, "T", back).ok());
  EXPECT_EQ(back.Seconds, 60);
}

TEST(ApplySettingsToControls, SecondsWithAFractionAreWrittenCutOff) {
  ConfigPanel panel;
  // The fraction is cut off toward zero, so 12.9 becomes 12 and not 13.
  panel.edSeconds.SetValue(12.9);
  EXPECT_EQ(SettingsFromControls(panel).Seconds, 12);
}

TEST(ApplySettingsToControls, DuplicateEffectBytesAreStoredOnceWhenThePanelCloses) {
  MemorySettingsStore store;
  store.Put("T", "Effect", Bytes({3, 3, 7}));
  Settings s;
  ASSERT_TRUE(ReadSettings(store, "T", s).ok());
  EXPECT_EQ(s.Effect, Bytes({3, 3, 7}));  // the saver keeps the repeat until a panel rewrites it
  ConfigPanel panel;
  // The panel holds effects as a ticked list, so writing back re-encodes it and drops the repeated
  // 3.
  ApplySettingsToControls(s, panel);
  ASSERT_TRUE(WriteSettings(store, "T", SettingsFromControls(panel)).ok());
  ASSERT_TRUE(ReadSettings(store, "T", s).ok());
  EXPECT_EQ(s.Effect, Bytes({3, 7}));
}

}  // namespace
}  // namespace gb
