// The settings table walked row by row: every setting's package default, range rule, stored form in
// the settings file, wrong-type report and panel control come from its row. A settings file that
// the program wrote before the table existed (tests/data/settings/settings.toml) must read and
// write the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/overloaded.h"
#include "settings/config_panel.h"
#include "settings/panel_captions.h"
#include "settings/setting_table.h"
#include "settings/toml_settings_store.h"
#include "settings/user_settings.h"
#include "support/stored_settings.h"
#include "test_paths.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

// The saver title used as the settings section. The wrong-type test writes it as [savers."Table
// Test"].
constexpr const char* kTableTitle = "Table Test";

// A value of the row's stored form that differs from its field in `base`.
SettingValue Changed(const SettingRow& row, const Settings& base = {}) {
  const SettingValue design = StoredValue(row, base);
  SettingValue changed;
  // Integer rows take their range maximum, flags take the other of 0 and 1, and text rows take a
  // short two-byte string. The check below catches a row whose base value already equals that
  // pick.
  switch (row.type()) {
    case SettingType::Integer: changed = row.range.max; break;
    case SettingType::Flag: changed = int32_t{std::get<int32_t>(design) ? 0 : 1}; break;
    case SettingType::Text: changed = std::string("\x03\x07"); break;
  }
  EXPECT_NE(changed, design) << row.key << ": pick another value for this row";
  return changed;
}

// Every other row keeps its design default, so any mismatch later can be traced to this one row.
Settings WithChanged(const SettingRow& row) {
  Settings s;
  SetStoredValue(row, Changed(row), s);
  return s;
}

// The rows whose stored values differ between two settings.
std::vector<std::string> DifferingRows(const Settings& a, const Settings& b) {
  std::vector<std::string> keys;
  // Rows are visited in table order, so a single changed row gives a one-key vector.
  for (const SettingRow& row : SettingTable()) {
    if (StoredValue(row, a) != StoredValue(row, b)) keys.push_back(row.key);
  }
  return keys;
}

// Puts a value where the package keeps the row's default.
void PutInPackage(const SettingRow& row, const SettingValue& value, PackageHeader& header, PackageStrings& strings) {
  // packageDefault is one of four things: a member pointer into PackageHeader (int32 or uint8), a
  // member pointer into PackageStrings, or a plain int32 for rows with no package field. A uint8
  // field gets the integer narrowed.
  std::visit(Overloaded{
                 [&](int32_t PackageHeader::*field) { header.*field = std::get<int32_t>(value); },
                 [&](uint8_t PackageHeader::*field) { header.*field = static_cast<uint8_t>(std::get<int32_t>(value)); },
                 [&](std::string PackageStrings::*field) { strings.*field = std::get<std::string>(value); },
                 [&](int32_t) { FAIL() << row.key << " has no field in the package"; },
             },
             row.packageDefault);
}

std::string FileText(const fs::path& file) {
  // Binary mode keeps the bytes as they are, so the comparison of file texts sees exact line
  // endings.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingTableFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in the buffer in place, so the pattern string then holds the new
    // directory's name. Each test gets its own empty directory, and TearDown deletes it with
    // everything inside.
    std::string pattern = (fs::temp_directory_path() / "gb-table-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    file_ = root_ / "settings.toml";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path file_;
};

TEST(SettingTable, EveryRowsDefaultComesFromThePackageAndGoesBackThere) {
  for (const SettingRow& row : SettingTable()) {
    SCOPED_TRACE(row.key);
    PackageHeader header;
    PackageStrings strings;
    const Settings before = DefaultSettings(header, strings);
    // A plain int32 means the package has no field for this row, so DefaultSettings must give that
    // value.
    if (const int32_t* fixed = std::get_if<int32_t>(&row.packageDefault)) {
      // No field in the package: the row's own default.
      EXPECT_EQ(std::get<int32_t>(StoredValue(row, before)), *fixed);
      continue;
    }
    const SettingValue changed = Changed(row, before);
    PutInPackage(row, changed, header, strings);
    const Settings defaults = DefaultSettings(header, strings);
    EXPECT_EQ(DifferingRows(before, defaults), std::vector<std::string>{row.key});
    EXPECT_EQ(StoredValue(row, defaults), changed);

    // ApplySettings must put the defaults back into a blank package so that reading that package
    // reproduces them exactly.
    PackageHeader back;
    PackageStrings backStrings;
    ApplySettings(defaults, back, backStrings);
    EXPECT_EQ(DefaultSettings(back, backStrings), defaults);
  }
}

TEST(SettingTable, RangesRepairOnlyWhatThePanelCannotProduce) {
  struct Case {
    const char* key;
    int32_t stored;
    int32_t inForce;
  };
  // Seconds below 1 become 1, and values above 60 stay. Stretch is never repaired. DisplayOrder
  // outside 0..2 becomes 0. EffectSpeed is clamped to 1..10.
  const Case cases[] = {
      {"Seconds", 0, 1},       {"Seconds", -5, 1},      {"Seconds", 61, 61},      {"Seconds", 1, 1},
      {"Stretch", 9, 9},       {"Stretch", -1, -1},     {"DisplayOrder", 3, 0},   {"DisplayOrder", -1, 0},
      {"DisplayOrder", 2, 2},  {"EffectSpeed", 0, 1},   {"EffectSpeed", 11, 10},  {"EffectSpeed", -3, 1},
      {"EffectSpeed", 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    Settings s;
    SetStoredValue(*FindSetting(c.key), c.stored, s);
    SanitizeSettings(s);
    EXPECT_EQ(StoredValue(*FindSetting(c.key), s), SettingValue{c.inForce});
  }
  // Each Integer row needs at least one case above, so adding an integer setting without a range
  // case fails here.
  for (const SettingRow& row : SettingTable()) {
    if (row.type() != SettingType::Integer) continue;
    // Converting to std::string compares the key text, where comparing two const char* would
    // compare addresses.
    const bool covered = std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.key == std::string(row.key); });
    EXPECT_TRUE(covered) << row.key << " has no range case";
  }
}

TEST_F(SettingTableFile, EveryRowRoundTripsUnderItsKey) {
  for (const SettingRow& row : SettingTable()) {
    SCOPED_TRACE(row.key);
    // Removing the file first means each row is checked against a file holding only this write.
    fs::remove(file_);
    TomlSettingsStore store(file_);
    const Settings written = WithChanged(row);
    ASSERT_TRUE(WriteSettings(store, kTableTitle, written).ok());
    auto values = store.Read(kTableTitle);
    // Read returns a status wrapping an optional, and an absent section counts as a failure here.
    ASSERT_TRUE(values.ok() && values->has_value());
    const SettingValue* stored = FindSettingValue(**values, row.key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, Changed(row));
    Settings read;
    ASSERT_TRUE(ReadSettings(store, kTableTitle, read).ok());
    EXPECT_EQ(read, written);
  }
}

TEST_F(SettingTableFile, AValueOfTheWrongTypeIsReportedWithTheTitleAndKey) {
  for (const SettingRow& row : SettingTable()) {
    SCOPED_TRACE(row.key);
    const bool text = row.type() == SettingType::Text;
    // Text rows get the integer 3, and every other row gets the string "3", so each row sees the
    // type it does not expect.
    std::ofstream(file_) << "[savers.\"" << kTableTitle << "\"]\n" << row.key << (text ? " = 3\n" : " = \"3\"\n");
    TomlSettingsStore store(file_);
    Settings s;
    Status read = ReadSettings(store, kTableTitle, s);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message(), std::string("settings of \"") + kTableTitle + "\": \"" + row.key + "\" should be " +
                                  (text ? "a string, found an integer" : "an integer, found a string"));
  }
}

// Written by the program before the table: one saver with every value changed, one with the
// design defaults under a title that needs quoting.
TEST_F(SettingTableFile, AFileWrittenBeforeTheTableReadsAndWritesTheSame) {
  const fs::path fixture = fs::path(GB_TEST_DATA_DIR) / "settings" / "settings.toml";
  TomlSettingsStore old(fixture);
  Settings changed;
  ASSERT_TRUE(ReadSettings(old, "Northern Lights", changed).ok());
  const Settings expected = test::NorthernLightsSettings();
  EXPECT_EQ(changed, expected);
  // The title holds non-ASCII bytes and embedded double quotes, so the key must be quoted and
  // escaped.
  const char* kQuoted = "\xC3\x9Cn\xC3\xAF" "code \"quoted\" title";
  Settings design;
  // Preset so that the file's stored value must replace it. The file's stored values here are the
  // design defaults.
  design.Seconds = 1;  // the file's value must replace it
  ASSERT_TRUE(ReadSettings(old, kQuoted, design).ok());
  EXPECT_EQ(design, Settings{});

  TomlSettingsStore fresh(file_);
  ASSERT_TRUE(WriteSettings(fresh, "Northern Lights", changed).ok());
  ASSERT_TRUE(WriteSettings(fresh, kQuoted, design).ok());
  // Writing the same two sections in the same order to a new file must give byte-identical text,
  // which covers key order, quoting and number formatting.
  EXPECT_EQ(FileText(file_), FileText(fixture));
}

TEST(SettingTable, EveryRowShowsInItsControlAndComesBack) {
  for (const SettingRow& row : SettingTable()) {
    SCOPED_TRACE(row.key);
    const Settings shown = WithChanged(row);
    ConfigPanel panel;
    int changes = 0;
    // Counts change notices, which must fire once per ApplySettingsToControls and only after the
    // panel's rules have run.
    panel.onChange = [&] { ++changes; };
    ApplySettingsToControls(shown, panel);
    EXPECT_EQ(changes, 1) << "one change notice, after the rules ran";
    EXPECT_EQ(SettingsFromControls(panel), shown);
    EXPECT_EQ(std::string(CaptionOf(row.controlName).text), row.caption);
    EXPECT_GE(static_cast<int>(row.page), 0);
    EXPECT_LT(static_cast<int>(row.page), ConfigPanel::kPageCount);
  }
}

TEST(PanelCaptions, MarkTheMnemonicAsEachToolkitWantsIt) {
  struct Case {
    const char* control;
    char marker;
    const char* marked;
  };
  const Case cases[] = {
      {"cbDesktop", '&', "S&tart image painting on Desktop"},
      {"cbDesktop", '_', "S_tart image painting on Desktop"},
      {"edSeconds", '_', "_Display each image for"},
      {"rbSizeResizeBig", '&', "Resize &only if too big to fit screen *"},
      {"rbPosRandom", '&', "R&andom position"},
      {"cbPlayOneRandom", '&', "S&elect and play just one random playlist item"},
      {"cbExitMouseButton", '_', "Mouse _Button Click"},
      {"tbEffectSpeed", '&', "Speed"},
      {"tsBehavior", '&', "Behavior"},
      {"Link", '&', "This screen saver was created with Glimmerbox"},
      {"NoSuchControl", '&', ""},
  };
  // The marker goes before the mnemonic letter, and captions with no mnemonic come back unmarked.
  // An unknown control gives an empty string.
  for (const Case& c : cases) EXPECT_EQ(MarkedCaption(c.control, c.marker), c.marked) << c.control;
}

}  // namespace
}  // namespace gb
