/*
 * Tests TomlSettingsStore, which keeps each title's values as a table under "savers" in one TOML
 * file. Read parses the file and returns no value when the file or the title is absent, creating
 * nothing. Write rereads the file, merges the given values into the title's table, and keeps other
 * titles and unlisted values. It then replaces the file as a whole under the old name. Malformed
 * files and text that is not UTF-8 are errors that leave the file as it was. The fixture gives
 * every test its own temporary root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <toml++/toml.h>
#include <vector>

#include "settings/settings.h"
#include "settings/toml_settings_store.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

// A private folder for each test, removed afterwards.
class TomlStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "gb-settings-XXXXXX").string();
    // mkdtemp replaces the trailing X's in the buffer, so pattern then holds the created folder's
    // name. file_ lies below it but is not created, so each test starts with neither file nor
    // folder.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    file_ = root_ / "config" / "glimmerbox" / "settings.toml";
  }
  void TearDown() override { fs::remove_all(root_); }

  void WriteFile(const std::string& text) {
    fs::create_directories(file_.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the text is on
    // disk before the next line reads it.
    std::ofstream(file_) << text;
  }
  std::string FileText() const {
    std::ifstream in(file_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Returns an empty list both after a failed read, which is also recorded as a test failure, and
  // for a missing title, so a comparison with a non-empty list catches either.
  SettingValues ReadBack(TomlSettingsStore& store, std::string_view key) {
    auto values = store.Read(key);
    EXPECT_TRUE(values.ok()) << (values.ok() ? "" : values.message());
    return values.ok() && values->has_value() ? **values : SettingValues{};
  }

  fs::path root_;
  fs::path file_;
};

// A read without a file must not even make the folder. Later the folder must hold exactly one
// entry: the read left the file's text unchanged and added no file beside it.
TEST_F(TomlStoreTest, ReadingWithoutAFileOrATitleCreatesNothing) {
  TomlSettingsStore store(file_);
  auto missing = store.Read("Aurora");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  EXPECT_FALSE(fs::exists(file_.parent_path()));

  WriteFile("[savers.\"Other\"]\nSeconds = 9\n");
  const std::string before = FileText();
  Settings s;
  ASSERT_TRUE(ReadSettings(store, "Aurora", s).ok());
  EXPECT_EQ(s, Settings{});
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator()), 1);
}

// Fourteen keys in the title's table. Flags are stored as integers (Loop 1, Mute 0) and the Effect
// bytes as a TOML string.
TEST_F(TomlStoreTest, WritesATablePerTitleWithIntegersAndStrings) {
  TomlSettingsStore store(file_);
  Settings s;
  s.Seconds = 90;
  s.Effect = std::string("\x01\x05\x74", 3);
  ASSERT_TRUE(WriteSettings(store, "My Saver", s).ok());

  toml::table parsed = toml::parse_file(file_.string());
  const toml::table* table = parsed["savers"]["My Saver"].as_table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->size(), 14u);
  EXPECT_EQ((*table)["Seconds"].value<int64_t>(), 90);
  EXPECT_EQ((*table)["Loop"].value<int64_t>(), 1);
  EXPECT_EQ((*table)["Mute"].value<int64_t>(), 0);
  EXPECT_EQ((*table)["Effect"].value<std::string>(), std::string("\x01\x05\x74", 3));

  Settings back;
  back.Seconds = 3;
  ASSERT_TRUE(ReadSettings(store, "My Saver", back).ok());
  EXPECT_EQ(back, s);
}

// Hand Made keeps "Note", which no setting uses, and Second Saver keeps the Effect from its first
// write when the second lists only Seconds. The expected lists are in name order, which is how
// Read returns these tables.
TEST_F(TomlStoreTest, OtherTitlesAndUnwrittenValuesAreKept) {
  WriteFile("[savers.\"Hand Made\"]\nSeconds = 8\nNote = \"mine\"\n");
  TomlSettingsStore store(file_);
  ASSERT_TRUE(store.Write("Hand Made", {{"Seconds", 9}}).ok());
  ASSERT_TRUE(store.Write("Second Saver", {{"Seconds", 20}, {"Effect", std::string("\x02")}}).ok());
  ASSERT_TRUE(store.Write("Second Saver", {{"Seconds", 21}}).ok());

  EXPECT_EQ(ReadBack(store, "Hand Made"), (SettingValues{{"Note", std::string("mine")}, {"Seconds", 9}}));
  EXPECT_EQ(ReadBack(store, "Second Saver"), (SettingValues{{"Effect", std::string("\x02")}, {"Seconds", 21}}));
}

TEST_F(TomlStoreTest, AnyTitleIsItsOwnTable) {
  TomlSettingsStore store(file_);
  // Quotes, brackets, dots, the empty string, control characters and characters outside the basic
  // plane must each key a table of their own. The last title differs from the first only by a
  // trailing space, yet both read back their own index.
  const std::string titles[] = {
      "Caf\u00e9 \u20ac \"quoted\" 'single'", "[savers.x]", "a.b", "", "tab\there\x01\x7f", "\u9727\U0001F30C",
      "Caf\u00e9 \u20ac \"quoted\" 'single' ",
  };
  for (size_t i = 0; i < std::size(titles); ++i) {
    ASSERT_TRUE(store.Write(titles[i], {{"Seconds", static_cast<int32_t>(i)}}).ok()) << titles[i];
  }
  EXPECT_NE(FileText().find("Caf\u00e9 \u20ac"), std::string::npos) << FileText();  // readable in the file
  for (size_t i = 0; i < std::size(titles); ++i) {
    EXPECT_EQ(ReadBack(store, titles[i]), (SettingValues{{"Seconds", static_cast<int32_t>(i)}})) << titles[i];
  }
}

TEST_F(TomlStoreTest, TextThatIsNotUtf8IsRefusedAndTheFileKept) {
  TomlSettingsStore store(file_);
  ASSERT_TRUE(store.Write("T", {{"Seconds", 1}}).ok());
  const std::string before = FileText();
  // Each refused write must fail before the file is touched, so the text stays byte for byte as
  // the first write left it.
  EXPECT_FALSE(store.Write("Caf\xE9", {{"Seconds", 2}}).ok());
  EXPECT_FALSE(store.Write("T", {{"Seconds", 2}, {"Effect", std::string("\xC3")}}).ok());
  EXPECT_FALSE(store.Write("T", {{"Effect", std::string("\xED\xA0\x80")}}).ok());  // a surrogate
  EXPECT_FALSE(store.Write("T", {{"Effect", std::string("\xC0\xAF")}}).ok());      // overlong
  EXPECT_EQ(FileText(), before);
  // Every effect number is plain text in the file.
  std::string everyEffect;
  // Bytes 1..116 are all below 128 and so valid UTF-8, control characters included, which a TOML
  // string can only hold escaped. The read must still return them unchanged, with Seconds 1 kept
  // from the first write.
  for (int e = 1; e <= 116; ++e) everyEffect.push_back(static_cast<char>(e));
  ASSERT_TRUE(store.Write("T", {{"Effect", everyEffect}}).ok());
  EXPECT_EQ(ReadBack(store, "T"), (SettingValues{{"Effect", everyEffect}, {"Seconds", 1}}));
}

TEST_F(TomlStoreTest, HandEditedValuesOfOtherTypesAreReportedAsWrongTypes) {
  struct Case {
    const char* line;
    SettingValue want;
    bool readOk;  // through ReadSettings, which expects an integer for "Seconds"
  };
  // The store's Read succeeds in every case; only ReadSettings turns a non-integer into an error.
  // 4294967295 is 2^32 − 1, which as a signed 32-bit value is -1. -2147483649 is one below the
  // smallest signed 32-bit integer, so it comes back foreign.
  const Case cases[] = {
      {"Seconds = 12", 12, true},
      {"Seconds = -1", -1, true},
      {"Seconds = 4294967295", -1, true},  // a DWORD's 32 bits, read as signed
      {"Seconds = 4294967296", ForeignSettingValue{"an integer beyond 32 bits"}, false},
      {"Seconds = -2147483649", ForeignSettingValue{"an integer beyond 32 bits"}, false},
      {"Seconds = 1.5", ForeignSettingValue{"a real number"}, false},
      {"Seconds = true", ForeignSettingValue{"a boolean"}, false},
      {"Seconds = \"12\"", std::string("12"), false},
      {"Seconds = [1]", ForeignSettingValue{"an array"}, false},
      {"Seconds = { a = 1 }", ForeignSettingValue{"a table"}, false},
      {"Seconds = 1979-05-27", ForeignSettingValue{"a date or time"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFile(std::string("[savers.T]\n") + c.line + "\n");
    TomlSettingsStore store(file_);
    EXPECT_EQ(ReadBack(store, "T"), (SettingValues{{"Seconds", c.want}}));
    Settings s;
    EXPECT_EQ(ReadSettings(store, "T", s).ok(), c.readOk);
  }
}

TEST_F(TomlStoreTest, AMalformedFileIsAnErrorAndIsNeverOverwritten) {
  // The last file repeats a key, which TOML does not allow. In every case Read, ReadSettings and
  // WriteSettings fail, and the text on disk is unchanged.
  const char* const files[] = {
      "[savers.T\nSeconds = 1\n",        // not TOML
      "savers = 3\n",                    // "savers" is no table
      "[savers]\nT = 5\n",               // the title is no table
      "[savers.T]\nSeconds = 1\nSeconds = 2\n",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    WriteFile(text);
    TomlSettingsStore store(file_);
    EXPECT_FALSE(store.Read("T").ok());
    Settings s;
    EXPECT_FALSE(ReadSettings(store, "T", s).ok());
    EXPECT_FALSE(WriteSettings(store, "T", s).ok());
    EXPECT_EQ(FileText(), text);
  }
}

TEST_F(TomlStoreTest, WritingReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TomlSettingsStore store(file_);
  ASSERT_TRUE(store.Write("T", {{"Seconds", 1}}).ok());
  struct stat first{};
  ASSERT_EQ(::stat(file_.c_str(), &first), 0);
  // A newly created file is readable and writable by its owner alone.
  EXPECT_EQ(first.st_mode & 0777, 0600u);

  ::chmod(file_.c_str(), 0640);
  ASSERT_TRUE(store.Write("T", {{"Seconds", 2}}).ok());
  struct stat second{};
  ASSERT_EQ(::stat(file_.c_str(), &second), 0);
  EXPECT_EQ(second.st_mode & 0777, 0640u);
  // After chmod the rewrite keeps mode 0640 but has a new inode: the old permissions are carried
  // over to a new file that takes the old name. The loop below checks that only that file remains
  // in the folder.
  EXPECT_NE(first.st_ino, second.st_ino);  // a new file took the old one's name

  for (const auto& entry : fs::directory_iterator(file_.parent_path())) EXPECT_EQ(entry.path(), file_);
}

TEST_F(TomlStoreTest, ASettingsFileThatIsALinkStaysALink) {
  fs::create_directories(file_.parent_path());
  fs::path real = root_ / "dotfiles" / "glimmerbox.toml";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "[savers.Other]\nSeconds = 4\n";
  fs::create_symlink(real, file_);
  TomlSettingsStore store(file_);
  // The write must reach the link's target, keep the target's other title, and leave file_ itself
  // a symbolic link.
  ASSERT_TRUE(store.Write("T", {{"Seconds", 6}}).ok());
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(ReadBack(store, "Other"), (SettingValues{{"Seconds", 4}}));
  EXPECT_EQ(ReadBack(store, "T"), (SettingValues{{"Seconds", 6}}));
}

// Panels of different savers closing at the same moment: each writer reads, merges and replaces
// the file under the folder's lock, so no title's table is lost to another writer's older copy.
TEST_F(TomlStoreTest, WritersAtTheSameTimeKeepEachOthersTables) {
  constexpr int kWriters = 4;
  constexpr int kWrites = 10;
  std::vector<std::thread> writers;
  std::vector<int> failures(kWriters, 0);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      TomlSettingsStore store(file_);  // each with its own descriptors, as separate processes have
      for (int i = 1; i <= kWrites; ++i) {
        // Each thread counts failures in its own element, so the counters are never shared between
        // threads.
        if (!store.Write("Saver " + std::to_string(w), {{"Seconds", i}}).ok()) ++failures[w];
      }
    });
  }
  for (std::thread& t : writers) t.join();
  TomlSettingsStore store(file_);
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(failures[w], 0);
    // Every writer's last value, 10, must survive the other writers' rewrites.
    EXPECT_EQ(ReadBack(store, "Saver " + std::to_string(w)), (SettingValues{{"Seconds", kWrites}})) << w;
  }
}

TEST_F(TomlStoreTest, AFolderThatCannotBeMadeIsAnError) {
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "glimmerbox") << "a file where the folder should be";
  TomlSettingsStore store(file_);
  // A plain file sits where the folder should go, so Write fails, while Read still reports just a
  // missing title.
  EXPECT_FALSE(store.Write("T", {{"Seconds", 1}}).ok());
  auto read = store.Read("T");
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->has_value());
}

TEST(TomlSettingsStorePath, FollowsXdgConfigHomeThenHome) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* want;
  };
  // XDG_CONFIG_HOME is used only when set, non-empty and absolute; otherwise the path falls back
  // to HOME/.config.
  const Case cases[] = {
      {"/xdg", "/home/u", "/xdg/glimmerbox/settings.toml"},
      {nullptr, "/home/u", "/home/u/.config/glimmerbox/settings.toml"},
      {"", "/home/u", "/home/u/.config/glimmerbox/settings.toml"},
      {"relative/dir", "/home/u", "/home/u/.config/glimmerbox/settings.toml"},
  };
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copies are taken because setenv may invalidate the pointers getenv returned.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  for (const Case& c : cases) {
    if (c.xdg) ::setenv("XDG_CONFIG_HOME", c.xdg, 1); else ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", c.home, 1);
    auto path = TomlSettingsStore::DefaultPath();
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path->string(), c.want);
  }
  if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
}  // namespace gb
