// The registry store against the settings store's edge cases: the same table the settings file
// passes on Linux, run against the real registry (Wine's, in CI). Each test works under a key of
// its own below HKEY_CURRENT_USER\Software\Glimmerbox Tests, removed afterwards; one test pins the
// program's own key, HKEY_CURRENT_USER\Software\Glimmerbox\<Title>.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "backends/win32/registry_settings_store.h"
#include "backends/win32/win32_text.h"
#include "settings/setting_table.h"
#include "support/stored_settings.h"
#include "settings/settings.h"

namespace gb {
namespace {

// A registry value as the registry itself holds it: its type code and its raw bytes, read past the
// store so tests can check exactly what the store wrote.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Reads one value under HKEY_CURRENT_USER in two calls. The first passes no buffer and only learns
// the size in bytes. The second fills a vector of that size. Returns nullopt when the key cannot
// be opened or either call fails, so a missing key and a missing value look the same to callers.
std::optional<RawValue> QueryRaw(const std::wstring& keyPath, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  RawValue v;
  DWORD size = 0;
  LSTATUS got = RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size);
  if (got == ERROR_SUCCESS) {
    v.data.resize(size);
    got = RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size);
  }
  // The key is closed before the status is checked, so the handle is released on the failing path
  // as well as the succeeding one.
  RegCloseKey(key);
  if (got != ERROR_SUCCESS) return std::nullopt;
  return v;
}

// Opens the key and closes it again at once: the tests use it to prove that a read left no key
// behind.
bool KeyExists(const std::wstring& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Writes a value of any type and any byte count exactly as given, bypassing the store. This lets
// tests plant values the store itself would never write, such as short DWORDs, foreign types or
// text without its NUL. RegCreateKeyExW creates any missing keys along the path. A failed ASSERT
// here returns only from this helper, not from the calling test.
void SetRaw(const std::wstring& keyPath, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

class RegistryStoreTest : public testing::Test {
 protected:
  // The process id and the tick count make each test's parent key new, so runs and tests never see
  // each other's values; process 1234 at tick 5000 works under Software\Glimmerbox
  // Tests\1234-5000.
  void SetUp() override {
    parent_ = L"Software\\Glimmerbox Tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64());
  }
  // Both deletions run and their results are ignored, so teardown also passes for a test that
  // never created the parent key.
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, parent_.c_str());
  }

  // Each store is rooted at this test's parent key rather than the program's own, so a title T
  // lives at parent_\T, which is the path KeyOf builds for direct registry checks.
  RegistrySettingsStore Store() const { return RegistrySettingsStore(HKEY_CURRENT_USER, parent_); }
  std::wstring KeyOf(const std::wstring& title) const { return parent_ + L"\\" + title; }
  // Returns the title's values as the store reports them. A read error is recorded as a test
  // failure, and both an error and a missing key come back as an empty list, so the caller's
  // comparison still runs.
  SettingValues ReadBack(RegistrySettingsStore& store, std::string_view key) {
    auto values = store.Read(key);
    EXPECT_TRUE(values.ok()) << (values.ok() ? "" : values.message());
    return values.ok() && values->has_value() ? **values : SettingValues{};
  }

  std::wstring parent_;
};

// The registry's order of values is its own: compare as sets.
SettingValues Sorted(SettingValues values) {
  // Ordered by name only, which is enough because a key cannot hold two values of the same name.
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return values;
}

// A read of a missing title must report no value and must not create even the parent key.
TEST_F(RegistryStoreTest, ReadingWithoutAKeyCreatesNothing) {
  RegistrySettingsStore store = Store();
  auto missing = store.Read("Aurora");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  EXPECT_FALSE(KeyExists(parent_));

  // Writing Other creates the parent key, so the check below is about Aurora's own key.
  // ReadSettings on a missing title still succeeds and leaves the defaults.
  ASSERT_TRUE(store.Write("Other", {{"Seconds", 9}}).ok());
  Settings s;
  ASSERT_TRUE(ReadSettings(store, "Aurora", s).ok());
  EXPECT_EQ(s, Settings{});
  EXPECT_FALSE(KeyExists(KeyOf(L"Aurora")));
}

TEST_F(RegistryStoreTest, WritesTheFourteenValuesAsDwordsAndOneString) {
  RegistrySettingsStore store = Store();
  Settings s;
  s.Seconds = 90;
  s.Stretch = 3;
  // Effect holds three characters, with codes 1, 5 and 116.
  s.Effect = std::string("\x01\x05\x74", 3);
  ASSERT_TRUE(WriteSettings(store, "My Saver", s).ok());

  // Thirteen names are expected as 4-byte REG_DWORDs, and Effect is the fourteenth, the one
  // string. Values left unset in s are written too.
  const wchar_t* const dwords[] = {L"Seconds", L"Stretch", L"DisplayOrder", L"DesktopStart", L"Loop", L"Mute",
                                   L"ShuffleMelody", L"EffectSpeed", L"PlayOneRandom", L"ExitMouseMove",
                                   L"ExitMouseButton", L"ExitKeyboard", L"ExitESC"};
  for (const wchar_t* name : dwords) {
    auto v = QueryRaw(KeyOf(L"My Saver"), name);
    ASSERT_TRUE(v) << Utf8FromWideLossy(name);
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_DWORD)) << Utf8FromWideLossy(name);
    EXPECT_EQ(v->data.size(), 4u) << Utf8FromWideLossy(name);
  }
  auto seconds = QueryRaw(KeyOf(L"My Saver"), L"Seconds");
  // REG_DWORD bytes are little-endian, so 90 is stored as 90, 0, 0, 0.
  EXPECT_EQ(seconds->data, (std::vector<BYTE>{90, 0, 0, 0}));
  auto loop = QueryRaw(KeyOf(L"My Saver"), L"Loop");
  // Loop was never set in s, so this 1 is the value a default Settings holds.
  EXPECT_EQ(loop->data, (std::vector<BYTE>{1, 0, 0, 0}));
  auto effect = QueryRaw(KeyOf(L"My Saver"), L"Effect");
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->type, static_cast<DWORD>(REG_SZ));
  // The three characters of codes 1, 5 and 116 and the terminating NUL, in UTF-16.
  EXPECT_EQ(effect->data, (std::vector<BYTE>{1, 0, 5, 0, 116, 0, 0, 0}));

  Settings back;
  // A non-default starting value, so the read has to overwrite every field for back to equal s.
  back.Seconds = 3;
  ASSERT_TRUE(ReadSettings(store, "My Saver", back).ok());
  EXPECT_EQ(back, s);
}

// Each row is moved away from its default and written under the same title. Text becomes the codes
// 3 and 7, a flag is flipped between 0 and 1, and any other number is set to its range maximum.
// The test then checks the value's registry type and that reading it back gives the same Settings.
// The ASSERT_NE catches a row whose default already equals the changed value, which would prove
// nothing.
TEST_F(RegistryStoreTest, EverySettingRoundTripsUnderItsRegistryName) {
  for (const SettingRow& row : SettingTable()) {
    SCOPED_TRACE(row.registryName);
    RegistrySettingsStore store = Store();
    Settings written;
    const bool text = row.type() == SettingType::Text;
    const SettingValue design = StoredValue(row, written);
    const SettingValue changed = text ? SettingValue{std::string("\x03\x07")}
                                      : SettingValue{row.type() == SettingType::Flag ? 1 - std::get<int32_t>(design) : row.range.max};
    ASSERT_NE(changed, design);
    SetStoredValue(row, changed, written);
    ASSERT_TRUE(WriteSettings(store, "Round Trip", written).ok());
    const std::wstring name = WideFromUtf8Lossy(row.registryName);
    auto raw = QueryRaw(KeyOf(L"Round Trip"), name.c_str());
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(text ? REG_SZ : REG_DWORD));
    Settings read;
    ASSERT_TRUE(ReadSettings(store, "Round Trip", read).ok());
    EXPECT_EQ(read, written);
  }
}

// Values as the program has always stored them: a user's key must read the same.
TEST_F(RegistryStoreTest, AUsersStoredValuesReadTheSame) {
  // The key is planted value by value, as if it were a user's existing key, and the store is used
  // only to read it.
  const std::wstring key = KeyOf(L"Northern Lights");
  const struct {
    const wchar_t* name;
    DWORD value;
  } dwords[] = {{L"Seconds", 90},       {L"Stretch", 5},         {L"DisplayOrder", 2},  {L"DesktopStart", 1},
                {L"Loop", 0},           {L"Mute", 1},            {L"ShuffleMelody", 1}, {L"EffectSpeed", 9},
                {L"PlayOneRandom", 1},  {L"ExitMouseMove", 0},   {L"ExitMouseButton", 0},
                {L"ExitKeyboard", 0},   {L"ExitESC", 1}};
  for (const auto& d : dwords) SetRaw(key, d.name, REG_DWORD, &d.value, sizeof d.value);
  // UTF-16 code units 1, 7 and 116 followed by the NUL; sizeof counts all four, which is 8 bytes.
  const wchar_t effect[] = {1, 7, 116, 0};
  SetRaw(key, L"Effect", REG_SZ, effect, sizeof effect);
  RegistrySettingsStore store = Store();
  Settings read;
  ASSERT_TRUE(ReadSettings(store, "Northern Lights", read).ok());
  const Settings expected = test::NorthernLightsSettings();
  EXPECT_EQ(read, expected);
}

TEST_F(RegistryStoreTest, OtherTitlesAndUnwrittenValuesAreKept) {
  std::wstring note = L"mine";
  // The byte count includes the terminating NUL: (4 + 1) * 2 = 10.
  SetRaw(KeyOf(L"Hand Made"), L"Note", REG_SZ, note.c_str(), static_cast<DWORD>((note.size() + 1) * 2));
  RegistrySettingsStore store = Store();
  // A write touches only the values it names. The hand-made Note survives a write of Seconds, and
  // Effect survives a second write that names only Seconds.
  ASSERT_TRUE(store.Write("Hand Made", {{"Seconds", 9}}).ok());
  ASSERT_TRUE(store.Write("Second Saver", {{"Seconds", 20}, {"Effect", std::string("\x02")}}).ok());
  ASSERT_TRUE(store.Write("Second Saver", {{"Seconds", 21}}).ok());

  EXPECT_EQ(Sorted(ReadBack(store, "Hand Made")), (SettingValues{{"Note", std::string("mine")}, {"Seconds", 9}}));
  EXPECT_EQ(Sorted(ReadBack(store, "Second Saver")), (SettingValues{{"Effect", std::string("\x02")}, {"Seconds", 21}}));
}

TEST_F(RegistryStoreTest, AnyTitleIsItsOwnKey) {
  RegistrySettingsStore store = Store();
  // No backslash: in the registry it separates keys, so "a\b" would be the key b inside a.
  const std::string titles[] = {
      "Caf\u00e9 \u20ac \"quoted\" 'single'", "[savers.x]", "a.b", "tab\there\x7f", "\u9727\U0001F30C",
      "Caf\u00e9 \u20ac \"quoted\" 'single' ",
  };
  for (size_t i = 0; i < std::size(titles); ++i) {
    // Title i stores Seconds = i, so reading every title back with its own number proves that no
    // two titles share a key. This holds even for the last title, which differs from the first
    // only by a trailing space.
    ASSERT_TRUE(store.Write(titles[i], {{"Seconds", static_cast<int32_t>(i)}}).ok()) << titles[i];
  }
  // The key's name is the title converted from UTF-8 to UTF-16, character for character.
  EXPECT_TRUE(KeyExists(KeyOf(L"Caf\u00e9 \u20ac \"quoted\" 'single'")));
  for (size_t i = 0; i < std::size(titles); ++i) {
    EXPECT_EQ(ReadBack(store, titles[i]), (SettingValues{{"Seconds", static_cast<int32_t>(i)}})) << titles[i];
  }
}

TEST_F(RegistryStoreTest, TextThatIsNotUtf8IsRefusedAndNothingWritten) {
  RegistrySettingsStore store = Store();
  ASSERT_TRUE(store.Write("T", {{"Seconds", 1}}).ok());
  // A bare \xE9 as the title and a truncated \xC3 as the text are both refused.
  EXPECT_FALSE(store.Write("Caf\xE9", {{"Seconds", 2}}).ok());
  EXPECT_FALSE(store.Write("T", {{"Seconds", 2}, {"Effect", std::string("\xC3")}}).ok());
  EXPECT_FALSE(store.Write("T", {{"Effect", std::string("\xED\xA0\x80")}}).ok());  // a surrogate
  EXPECT_FALSE(store.Write("T", {{"Effect", std::string("\xC0\xAF")}}).ok());      // overlong
  // T still holds only Seconds = 1: the refused write that also carried Seconds 2 wrote neither of
  // its values.
  EXPECT_EQ(ReadBack(store, "T"), (SettingValues{{"Seconds", 1}}));
  // Every effect number is one character of the string.
  std::string everyEffect;
  // Codes 1 to 116 are all below 0x80, so each one is a single valid UTF-8 byte and a single
  // UTF-16 unit.
  for (int e = 1; e <= 116; ++e) everyEffect.push_back(static_cast<char>(e));
  ASSERT_TRUE(store.Write("T", {{"Effect", everyEffect}}).ok());
  EXPECT_EQ(Sorted(ReadBack(store, "T")), (SettingValues{{"Effect", everyEffect}, {"Seconds", 1}}));
}

TEST_F(RegistryStoreTest, ValuesOfOtherRegistryTypesAreReportedAsWrongTypes) {
  struct Case {
    const char* label;
    DWORD type;
    std::vector<BYTE> data;
    SettingValue want;
    bool readOk;  // through ReadSettings, which expects an integer for "Seconds"
  };
  // Only a REG_DWORD of exactly 4 bytes reads as an integer. REG_SZ reads as text whether or not
  // it has its NUL. Every other type, and a DWORD of the wrong length, reads as a
  // ForeignSettingValue naming it. ReadSettings accepts only the integer results for Seconds.
  const Case cases[] = {
      {"dword 12", REG_DWORD, {12, 0, 0, 0}, 12, true},
      {"dword all ones", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, -1, true},  // a DWORD's 32 bits, read as signed
      {"dword of two bytes", REG_DWORD, {12, 0}, ForeignSettingValue{"REG_DWORD of 2 bytes"}, false},
      {"qword", REG_QWORD, {12, 0, 0, 0, 0, 0, 0, 0}, ForeignSettingValue{"REG_QWORD"}, false},
      {"binary", REG_BINARY, {12, 0, 0, 0}, ForeignSettingValue{"REG_BINARY"}, false},
      {"big-endian dword", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 12}, ForeignSettingValue{"REG_DWORD_BIG_ENDIAN"}, false},
      {"text", REG_SZ, {'1', 0, '2', 0, 0, 0}, std::string("12"), false},
      {"text without its NUL", REG_SZ, {'1', 0, '2', 0}, std::string("12"), false},
      {"expandable text", REG_EXPAND_SZ, {'1', 0, 0, 0}, ForeignSettingValue{"REG_EXPAND_SZ"}, false},
      {"text list", REG_MULTI_SZ, {'1', 0, 0, 0, 0, 0}, ForeignSettingValue{"REG_MULTI_SZ"}, false},
      {"none", REG_NONE, {}, ForeignSettingValue{"REG_NONE"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case writes the same value name under the same key, so each SetRaw replaces the
    // previous case's value and type.
    SetRaw(KeyOf(L"T"), L"Seconds", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    RegistrySettingsStore store = Store();
    EXPECT_EQ(ReadBack(store, "T"), (SettingValues{{"Seconds", c.want}}));
    Settings s;
    EXPECT_EQ(ReadSettings(store, "T", s).ok(), c.readOk);
  }
}

TEST_F(RegistryStoreTest, AnEffectStringOfTheWrongTypeOrWithAnUnknownEffectIsAnError) {
  RegistrySettingsStore store = Store();
  const DWORD number = 5;
  // An Effect stored as a number is an error for ReadSettings.
  SetRaw(KeyOf(L"T"), L"Effect", REG_DWORD, &number, sizeof number);
  Settings s;
  EXPECT_FALSE(ReadSettings(store, "T", s).ok());
  // Code 117 is one past the highest code that the every-effect test writes, and it is refused.
  const wchar_t unknown[] = {1, 117, 0};
  SetRaw(KeyOf(L"T"), L"Effect", REG_SZ, unknown, sizeof unknown);
  EXPECT_FALSE(ReadSettings(store, "T", s).ok());
  const wchar_t known[] = {1, 116, 0};
  SetRaw(KeyOf(L"T"), L"Effect", REG_SZ, known, sizeof known);
  ASSERT_TRUE(ReadSettings(store, "T", s).ok());
  // 0x74 is 116, so the two stored codes come back unchanged as the two characters.
  EXPECT_EQ(s.Effect, std::string("\x01\x74"));
}

// Panels of different savers closing at the same moment each keep their own values.
TEST_F(RegistryStoreTest, WritersAtTheSameTimeKeepEachOthersValues) {
  // Four threads each write their own title ten times through a store of their own. Every write
  // must succeed, and each title must end with the last Seconds, 10, and its own Stretch.
  constexpr int kWriters = 4;
  constexpr int kWrites = 10;
  std::vector<std::thread> writers;
  // One counter per thread, so the threads never write to the same element.
  std::vector<int> failures(kWriters, 0);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      RegistrySettingsStore store = Store();
      for (int i = 1; i <= kWrites; ++i) {
        if (!store.Write("Saver " + std::to_string(w), {{"Seconds", i}, {"Stretch", w}}).ok()) ++failures[w];
      }
    });
  }
  for (std::thread& t : writers) t.join();
  RegistrySettingsStore store = Store();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(failures[w], 0);
    EXPECT_EQ(Sorted(ReadBack(store, "Saver " + std::to_string(w))), (SettingValues{{"Seconds", kWrites}, {"Stretch", w}})) << w;
  }
}

// The program's own place: HKEY_CURRENT_USER\Software\Glimmerbox\ and the title, unchanged.
TEST(RegistrySettingsStoreKey, IsTheUsersSoftwareGlimmerboxKeyAndTheTitle) {
  const std::string title = "Registry Key Test " + std::to_string(GetCurrentProcessId());
  const std::wstring path = L"Software\\Glimmerbox\\" + WideFromUtf8Lossy(title);
  // A default-constructed store uses the program's own key, so the title carries the process id to
  // keep it apart from real savers' keys.
  RegistrySettingsStore store;
  EXPECT_EQ(store.Location(), "HKEY_CURRENT_USER\\Software\\Glimmerbox");
  ASSERT_TRUE(store.Write(title, {{"Stretch", 1}}).ok());
  auto v = QueryRaw(path, L"Stretch");
  // The key is removed before the assertions, so a failing check still leaves nothing behind. The
  // key has no subkeys, so RegDeleteKeyW can remove it.
  RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(v->data, (std::vector<BYTE>{1, 0, 0, 0}));
}

}  // namespace
}  // namespace gb
