/*
 * Tests how a Settings record maps to the named values of a settings store. ReadSettings lays
 * stored values over the defaults already in the record, one field at a time, so a failure leaves
 * earlier fields updated. A title with no key leaves the record as it was and writes nothing.
 * WriteSettings writes all fourteen values in a fixed order, and SanitizeSettings repairs
 * out-of-range numbers. Most tests seed a MemorySettingsStore with Put and check the result
 * through Values, HasKey and writeCount.
 */
#include <gtest/gtest.h>

#include <optional>

#include "settings/memory_settings_store.h"
#include "settings/settings.h"

namespace gb {
namespace {

constexpr const char* kTitle = "Northern Lights";

// The order WriteSettings must follow; the write test compares each written name with the entry at
// the same position.
const char* const kValueOrder[] = {
    "Seconds",       "Stretch",       "DisplayOrder",  "DesktopStart",    "Loop",
    "Mute",          "ShuffleMelody", "Effect",        "EffectSpeed",     "PlayOneRandom",
    "ExitMouseMove", "ExitMouseButton", "ExitKeyboard", "ExitESC",
};

// Starting values the read tests pass in as defaults and compare against afterwards; Effect holds
// two bytes inside the allowed 1..116 range.
Settings SampleDefaults() {
  Settings s;
  s.Seconds = 7;
  s.Stretch = 4;
  s.DisplayOrder = 2;
  s.Effect = std::string("\x01\x02", 2);
  s.EffectSpeed = 6;
  return s;
}

// How many of the fourteen stored values differ between two settings.
int DifferingValues(const Settings& a, const Settings& b) {
  // Both records go into one fresh store under separate keys. Comparing slot by slot relies on
  // WriteSettings writing the same names in the same order for both.
  MemorySettingsStore store;
  EXPECT_TRUE(WriteSettings(store, "a", a).ok());
  EXPECT_TRUE(WriteSettings(store, "b", b).ok());
  const SettingValues& va = store.Values("a");
  const SettingValues& vb = store.Values("b");
  int differing = 0;
  for (size_t i = 0; i < va.size(); ++i) differing += !(va[i] == vb[i]);
  return differing;
}

// Only another title has a value, so the read must succeed, keep every default, and neither create
// the key nor count a write.
TEST(ReadSettings, WithoutAKeyKeepsTheDefaultsAndCreatesNothing) {
  MemorySettingsStore store;
  store.Put("Another Saver", "Seconds", 30);
  Settings s = SampleDefaults();
  ASSERT_TRUE(ReadSettings(store, kTitle, s).ok());
  EXPECT_EQ(s, SampleDefaults());
  EXPECT_FALSE(store.HasKey(kTitle));
  EXPECT_EQ(store.writeCount(), 0);
}

TEST(ReadSettings, EachStoredValueReplacesItsDefaultAndOnlyThatOne) {
  struct Case {
    const char* name;
    SettingValue stored;
    void (*expect)(const Settings&);
  };
  // Mute 7 and ShuffleMelody -1 show that any nonzero integer reads as true. The empty Effect case
  // shows an empty string is accepted and still counts as one change from the two-byte default.
  const Case cases[] = {
      {"Seconds", 90, [](const Settings& s) { EXPECT_EQ(s.Seconds, 90); }},
      {"Stretch", 5, [](const Settings& s) { EXPECT_EQ(s.Stretch, 5); }},
      {"DisplayOrder", 1, [](const Settings& s) { EXPECT_EQ(s.DisplayOrder, 1); }},
      {"DesktopStart", 1, [](const Settings& s) { EXPECT_TRUE(s.DesktopStart); }},
      {"Loop", 0, [](const Settings& s) { EXPECT_FALSE(s.Loop); }},
      {"Mute", 7, [](const Settings& s) { EXPECT_TRUE(s.Mute); }},  // any value but 0 is on
      {"ShuffleMelody", -1, [](const Settings& s) { EXPECT_TRUE(s.ShuffleMelody); }},
      {"Effect", std::string("\x03\x03\x07"), [](const Settings& s) { EXPECT_EQ(s.Effect, "\x03\x03\x07"); }},
      {"Effect", std::string(), [](const Settings& s) { EXPECT_EQ(s.Effect, ""); }},
      {"EffectSpeed", 10, [](const Settings& s) { EXPECT_EQ(s.EffectSpeed, 10); }},
      {"PlayOneRandom", 1, [](const Settings& s) { EXPECT_TRUE(s.PlayOneRandom); }},
      {"ExitMouseMove", 0, [](const Settings& s) { EXPECT_FALSE(s.ExitMouseMove); }},
      {"ExitMouseButton", 0, [](const Settings& s) { EXPECT_FALSE(s.ExitMouseButton); }},
      {"ExitKeyboard", 0, [](const Settings& s) { EXPECT_FALSE(s.ExitKeyboard); }},
      {"ExitESC", 1, [](const Settings& s) { EXPECT_TRUE(s.ExitESC); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySettingsStore store;
    store.Put(kTitle, c.name, c.stored);
    // A name the reader does not know; if it were read or rejected, the status or the count of
    // differing values would show it.
    store.Put(kTitle, "SomethingElse", std::string("ignored"));
    Settings s = SampleDefaults();
    ASSERT_TRUE(ReadSettings(store, kTitle, s).ok());
    c.expect(s);
    EXPECT_EQ(DifferingValues(s, SampleDefaults()), 1);  // every other field keeps its default
  }
}

// Strings where integers or flags belong, an integer for Effect, and ForeignSettingValue types
// Settings cannot hold all fail, and the message must name the offending value.
TEST(ReadSettings, AValueOfTheWrongTypeIsAnError) {
  struct Case {
    const char* name;
    SettingValue stored;
  };
  const Case cases[] = {
      {"Seconds", std::string("90")},
      {"Loop", std::string("1")},
      {"Effect", 3},
      {"EffectSpeed", ForeignSettingValue{"a real number"}},
      {"ExitESC", ForeignSettingValue{"a boolean"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySettingsStore store;
    store.Put(kTitle, c.name, c.stored);
    Settings s = SampleDefaults();
    Status status = ReadSettings(store, kTitle, s);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(c.name), std::string::npos) << status.message();
  }
}

TEST(ReadSettings, AnEffectByteOutside1To116IsAnError) {
  struct Case {
    std::string effect;
    bool ok;
  };
  const Case cases[] = {
      {std::string("\x01\x05\x74", 3), true},  // 1, 5, 116
      {std::string("\x75", 1), false},         // 117
      {std::string("\x01\x00", 2), false},     // 0
      {std::string("\x05\xFF", 2), false},     // 255
      {"\xC3\xA9", false},                     // bytes above 127
  };
  for (const Case& c : cases) {
    MemorySettingsStore store;
    store.Put(kTitle, "Effect", c.effect);
    Settings s = SampleDefaults();
    EXPECT_EQ(ReadSettings(store, kTitle, s).ok(), c.ok) << testing::PrintToString(c.effect);
    // A rejected Effect is not stored even in part: the field keeps its default.
    EXPECT_EQ(s.Effect, c.ok ? c.effect : SampleDefaults().Effect);
  }
}

TEST(ReadSettings, ValuesReadBeforeAnErrorStayRead) {
  MemorySettingsStore store;
  store.Put(kTitle, "Seconds", 42);
  store.Put(kTitle, "Effect", 9);  // wrong type, read after "Seconds" and before "EffectSpeed"
  store.Put(kTitle, "EffectSpeed", 9);
  Settings s = SampleDefaults();
  // Seconds was read before the failing Effect, so it keeps 42; EffectSpeed comes later and keeps
  // the default 6 although the store holds 9.
  EXPECT_FALSE(ReadSettings(store, kTitle, s).ok());
  EXPECT_EQ(s.Seconds, 42);
  EXPECT_EQ(s.EffectSpeed, SampleDefaults().EffectSpeed);
}

TEST(ReadSettings, AStoreThatCannotBeReadIsAnError) {
  class BrokenStore final : public SettingsStore {
   public:
    // Both methods fail, so ReadSettings and WriteSettings must each pass the store's failure on
    // rather than report success.
    Result<std::optional<SettingValues>> Read(std::string_view) override { return Fail("unreadable"); }
    Status Write(std::string_view, const SettingValues&) override { return Fail("unwritable"); }
  } store;
  Settings s;
  EXPECT_FALSE(ReadSettings(store, kTitle, s).ok());
  EXPECT_FALSE(WriteSettings(store, kTitle, s).ok());
}

// PictureCacheMiB is read apart from the fourteen values. A missing key or value gives
// kDefaultPictureCacheMiB. 10 and -1 are raised to kMinPictureCacheMiB, so the floor lies above
// 10, while 64 is kept, so it is at most 64.
TEST(ReadPictureCacheMiB, MissingValuesGiveTheDefaultAndSmallOnesTheFloor) {
  struct Case {
    std::optional<SettingValue> stored;  // nullopt: the title has no key at all
    int32_t expected;
  };
  const Case cases[] = {
      {std::nullopt, kDefaultPictureCacheMiB},
      {int32_t{2048}, 2048},
      {int32_t{64}, 64},
      {int32_t{10}, kMinPictureCacheMiB},
      {int32_t{-1}, kMinPictureCacheMiB},
  };
  for (const Case& c : cases) {
    MemorySettingsStore store;
    if (c.stored) store.Put(kTitle, "PictureCacheMiB", *c.stored);
    Result<int32_t> mib = ReadPictureCacheMiB(store, kTitle);
    ASSERT_TRUE(mib.ok());
    EXPECT_EQ(*mib, c.expected);
  }
  MemorySettingsStore otherValuesOnly;
  otherValuesOnly.Put(kTitle, "Seconds", int32_t{9});
  EXPECT_EQ(*ReadPictureCacheMiB(otherValuesOnly, kTitle), kDefaultPictureCacheMiB);
}

TEST(ReadPictureCacheMiB, ATextIsAnErrorAndThePanelsWritesKeepTheValue) {
  MemorySettingsStore store;
  store.Put(kTitle, "PictureCacheMiB", std::string("lots"));
  EXPECT_FALSE(ReadPictureCacheMiB(store, kTitle).ok());

  // PictureCacheMiB is not among the values WriteSettings writes, so writing default settings must
  // leave the stored 256 in place.
  store.Put(kTitle, "PictureCacheMiB", int32_t{256});
  ASSERT_TRUE(WriteSettings(store, kTitle, Settings{}).ok());
  EXPECT_EQ(*ReadPictureCacheMiB(store, kTitle), 256);
}

// Fields left at their constructor values are written too: Mute, ShuffleMelody and PlayOneRandom
// as 0, the three mouse and keyboard exits as 1. Flags become 1 or 0 and Effect stays a string.
TEST(WriteSettings, WritesAllFourteenValuesInOrderWithTheirTypes) {
  MemorySettingsStore store;
  Settings s;
  s.Seconds = 12;
  s.Stretch = 3;
  s.DisplayOrder = 2;
  s.DesktopStart = true;
  s.Loop = false;
  s.Effect = "\x07\x09";
  s.EffectSpeed = 9;
  s.ExitESC = true;
  ASSERT_TRUE(WriteSettings(store, kTitle, s).ok());
  const SettingValues& written = store.Values(kTitle);
  ASSERT_EQ(written.size(), std::size(kValueOrder));
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i].name, kValueOrder[i]);

  const SettingValues expected = {
      {"Seconds", 12},         {"Stretch", 3},          {"DisplayOrder", 2},
      {"DesktopStart", 1},     {"Loop", 0},             {"Mute", 0},
      {"ShuffleMelody", 0},    {"Effect", std::string("\x07\x09")}, {"EffectSpeed", 9},
      {"PlayOneRandom", 0},    {"ExitMouseMove", 1},    {"ExitMouseButton", 1},
      {"ExitKeyboard", 1},     {"ExitESC", 1},
  };
  EXPECT_EQ(written, expected);

  Settings back = SampleDefaults();
  // Reading into a record that starts from SampleDefaults must reproduce s exactly, so every field
  // makes the round trip.
  ASSERT_TRUE(ReadSettings(store, kTitle, back).ok());
  EXPECT_EQ(back, s);
}

TEST(WriteSettings, TwoTitlesKeepSeparateSettings) {
  MemorySettingsStore store;
  Settings a, b;
  a.Seconds = 11;
  b.Seconds = 22;
  b.Effect = "\x10";
  ASSERT_TRUE(WriteSettings(store, "Saver A", a).ok());
  ASSERT_TRUE(WriteSettings(store, "Saver B", b).ok());
  // readSameAsA starts from the constructor's values, not SampleDefaults, yet must end equal to a,
  // because all fourteen values were stored.
  Settings readA = SampleDefaults(), readB = SampleDefaults(), readSameAsA;
  ASSERT_TRUE(ReadSettings(store, "Saver A", readA).ok());
  ASSERT_TRUE(ReadSettings(store, "Saver B", readB).ok());
  ASSERT_TRUE(ReadSettings(store, "Saver A", readSameAsA).ok());
  EXPECT_EQ(readA, a);
  EXPECT_EQ(readB, b);
  EXPECT_EQ(readSameAsA, a);  // one title, one set of settings
}

TEST(SanitizeSettings, RepairsOnlyWhatThePanelCannotProduce) {
  struct Case {
    int32_t seconds, speed, order;
    int32_t wantSeconds, wantSpeed, wantOrder;
  };
  // From the cases: Seconds below 1 becomes 1 with no upper cap, so 100000 is kept. EffectSpeed is
  // clamped to 1..10 (0 gives 1, 11 gives 10). DisplayOrder outside 0..2 becomes 0 (3, -1 and 99
  // all give 0). Stretch 9 is left alone.
  const Case cases[] = {
      {5, 4, 0, 5, 4, 0},       {90, 10, 2, 90, 10, 2},  {1, 1, 1, 1, 1, 1},
      {0, 0, 3, 1, 1, 0},       {-5, -2, -1, 1, 1, 0},   {100000, 11, 99, 100000, 10, 0},
  };
  for (const Case& c : cases) {
    Settings s;
    s.Seconds = c.seconds;
    s.EffectSpeed = c.speed;
    s.DisplayOrder = c.order;
    s.Stretch = 9;
    SanitizeSettings(s);
    EXPECT_EQ(s.Seconds, c.wantSeconds) << c.seconds;
    EXPECT_EQ(s.EffectSpeed, c.wantSpeed) << c.speed;
    EXPECT_EQ(s.DisplayOrder, c.wantOrder) << c.order;
    EXPECT_EQ(s.Stretch, 9);
  }
}

}  // namespace
}  // namespace gb
