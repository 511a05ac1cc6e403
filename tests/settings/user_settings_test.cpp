/*
 * Tests the layer between the settings store and a package's header and strings. ReadUserSettings
 * uses the strings' Title as the key and lays stored values over the header fields and the Effect
 * string. It then repairs values the panel cannot produce. WriteUserSettings stores what a
 * ConfigPanel's controls hold. ShowPackageInPanel shows or hides the panel's pages and buttons
 * from the header's counts and hide flags and from the website link.
 */
#include <gtest/gtest.h>

#include "settings/memory_settings_store.h"
#include "settings/user_settings.h"

namespace gb {
namespace {

// Header and strings are kept together because the calls under test change both in place.
struct HeaderAndStrings {
  PackageHeader header;
  PackageStrings strings;
};

HeaderAndStrings SamplePackage() {
  HeaderAndStrings p;
  p.header.Seconds = 5;
  p.header.Stretch = 2;
  p.header.DisplayOrder = 1;
  p.header.Loop = 5;  // any value but 0 is on
  p.header.ExitMouseMove = 1;
  p.header.EffectSpeed = 4;
  p.header.ItemCount = 3;
  p.header.MelodyCount = 2;
  p.strings.Title = "Caf\u00e9 Lights";
  p.strings.Effect = "\x01\x02\x03";
  return p;
}

TEST(ReadUserSettings, WithoutStoredValuesTheHeaderStaysAsItIs) {
  MemorySettingsStore store;
  HeaderAndStrings p = SamplePackage();
  ASSERT_TRUE(ReadUserSettings(store, p.header, p.strings).ok());
  EXPECT_EQ(p.header, SamplePackage().header);
  EXPECT_EQ(p.strings, SamplePackage().strings);
  EXPECT_FALSE(store.HasKey(p.strings.Title));
}

// ExitESC 3 comes back as 1, so flags land in the header as 0 or 1. Fields with no stored value
// keep the package's values, and the "Other" title is ignored.
TEST(ReadUserSettings, StoredValuesReplaceTheDefaultsInTheHeader) {
  MemorySettingsStore store;
  store.Put("Caf\u00e9 Lights", "Seconds", 90);
  store.Put("Caf\u00e9 Lights", "Loop", 0);
  store.Put("Caf\u00e9 Lights", "ExitESC", 3);
  store.Put("Caf\u00e9 Lights", "Effect", std::string("\x07"));
  store.Put("Other", "Seconds", 1);
  HeaderAndStrings p = SamplePackage();
  ASSERT_TRUE(ReadUserSettings(store, p.header, p.strings).ok());
  EXPECT_EQ(p.header.Seconds, 90);
  EXPECT_EQ(p.header.Loop, 0);
  EXPECT_EQ(p.header.ExitESC, 1);
  EXPECT_EQ(p.strings.Effect, "\x07");
  EXPECT_EQ(p.header.Stretch, 2);
  EXPECT_EQ(p.header.ExitMouseMove, 1);
  EXPECT_EQ(p.strings.Title, "Caf\u00e9 Lights");
}

TEST(ReadUserSettings, ValuesThePanelCannotProduceAreRepaired) {
  MemorySettingsStore store;
  store.Put("T", "Seconds", 0);
  store.Put("T", "EffectSpeed", 40);
  store.Put("T", "DisplayOrder", 9);
  HeaderAndStrings p = SamplePackage();
  p.strings.Title = "T";
  ASSERT_TRUE(ReadUserSettings(store, p.header, p.strings).ok());
  EXPECT_EQ(p.header.Seconds, 1);
  EXPECT_EQ(p.header.EffectSpeed, 10);
  EXPECT_EQ(p.header.DisplayOrder, 0);

  // No values are stored under this package's title, yet its EffectSpeed of 0 is still raised to
  // 1.
  HeaderAndStrings defaults = SamplePackage();  // the package's own defaults follow the same rules
  defaults.header.EffectSpeed = 0;
  ASSERT_TRUE(ReadUserSettings(store, defaults.header, defaults.strings).ok());
  EXPECT_EQ(defaults.header.EffectSpeed, 1);
}

// Mute holds text where a flag belongs. Seconds, read before it, keeps 30, and EffectSpeed, read
// after it, keeps the package's 4.
TEST(ReadUserSettings, AnErrorKeepsWhatWasReadBeforeIt) {
  MemorySettingsStore store;
  store.Put("T", "Seconds", 30);
  store.Put("T", "Mute", std::string("yes"));
  store.Put("T", "EffectSpeed", 9);
  HeaderAndStrings p = SamplePackage();
  p.strings.Title = "T";
  EXPECT_FALSE(ReadUserSettings(store, p.header, p.strings).ok());
  EXPECT_EQ(p.header.Seconds, 30);
  EXPECT_EQ(p.header.EffectSpeed, 4);
}

// With nothing stored, the panel is filled from the header's settings and written back: all
// fourteen values. A later read restores Stretch 5 over the package's 0 and yields the same
// settings.
TEST(WriteUserSettings, ThePanelOpenedAndClosedWritesTheSettingsInForce) {
  MemorySettingsStore store;
  HeaderAndStrings p = SamplePackage();
  p.header.Stretch = 5;
  ASSERT_TRUE(ReadUserSettings(store, p.header, p.strings).ok());
  ConfigPanel panel;
  ApplySettingsToControls(DefaultSettings(p.header, p.strings), panel);
  ASSERT_TRUE(WriteUserSettings(store, p.strings.Title, panel).ok());
  EXPECT_EQ(store.Values(p.strings.Title).size(), 14u);

  HeaderAndStrings again = SamplePackage();
  again.header.Stretch = 0;
  ASSERT_TRUE(ReadUserSettings(store, again.header, again.strings).ok());
  EXPECT_EQ(again.header.Stretch, 5);
  EXPECT_EQ(DefaultSettings(again.header, again.strings), DefaultSettings(p.header, p.strings));
}

TEST(ShowPackageInPanel, PagesAndButtonsFollowThePackage) {
  struct Case {
    const char* name;
    void (*setup)(HeaderAndStrings&);
    bool general, position, effects, sound, behavior, shuffle, website;
  };
  // MelodyCount 0 or HideSoundTab hides the sound page. MelodyCount 1 keeps the page but hides
  // shuffle and play-one-random. Hide flags of 2 count as set, and a link without a scheme still
  // shows the website button.
  const Case cases[] = {
      {"everything", [](HeaderAndStrings&) {}, true, true, true, true, true, true, true},
      {"no sounds", [](HeaderAndStrings& p) { p.header.MelodyCount = 0; }, true, true, true, false, true, true, true},
      {"one sound", [](HeaderAndStrings& p) { p.header.MelodyCount = 1; }, true, true, true, true, true, false, true},
      {"sound page hidden", [](HeaderAndStrings& p) { p.header.HideSoundTab = 1; }, true, true, true, false, true, true, true},
      {"hide flags",
       [](HeaderAndStrings& p) { p.header.HideGeneralTab = p.header.HidePositionTab = p.header.HideEffectsTab = p.header.HideBehaviorTab = 2; },
       false, false, false, true, false, true, true},
      {"website", [](HeaderAndStrings& p) { p.strings.WebsiteLink = "example.org"; }, true, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderAndStrings p = SamplePackage();
    p.strings.WebsiteLink = "http://example.org";
    c.setup(p);
    ConfigPanel panel;
    ShowPackageInPanel(p.header, p.strings, panel);
    EXPECT_EQ(panel.tsGeneral.visible, c.general);
    EXPECT_EQ(panel.tsPosition.visible, c.position);
    EXPECT_EQ(panel.tsEffects.visible, c.effects);
    EXPECT_EQ(panel.tsSound.visible, c.sound);
    EXPECT_EQ(panel.tsBehavior.visible, c.behavior);
    EXPECT_EQ(panel.cbShuffle.visible, c.shuffle);
    EXPECT_EQ(panel.cbPlayOneRandom.visible, c.shuffle);
    EXPECT_EQ(panel.btnWebsite.visible, c.website);
  }
  // SamplePackage sets no website link, so the button is hidden.
  HeaderAndStrings noLink = SamplePackage();
  ConfigPanel panel;
  ShowPackageInPanel(noLink.header, noLink.strings, panel);
  EXPECT_FALSE(panel.btnWebsite.visible);
}

}  // namespace
}  // namespace gb
