// A run that cannot start: the box keeps its one message, the cause goes to stderr and into the
// run's failure (from which the program takes its exit status), and a configuration run writes
// nothing over settings it could not read.
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

#include "saver_fixture.h"
#include "settings/toml_settings_store.h"
#include "test_paths.h"

namespace gb::test {
namespace {

namespace fs = std::filesystem;

enum class Fault { DamagedPackage, SettingsWrongType, SettingsNotToml, SettingsFolder, TempReadOnly, TempFull };

struct FailureCase {
  const char* name;
  Fault fault;
  std::vector<std::string> causeNames;  // what the cause must name: the file, key, folder, system error
  bool boxNamesCause = false;           // the user's own settings: the box says what to mend as well
};

// While one lives, the calling thread works without the superuser's power over file permissions:
// a folder without write permission is then read-only to it too, and the thread keeps its own user,
// so it still reads the checkout wherever that lies. Nothing changes for a thread without that power.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutPermissionOverride() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StartFailure : public SaverRun, public ::testing::WithParamInterface<FailureCase> {
 protected:
  StartFailure() {
    folder_ = packageFile_.parent_path() / (packageFile_.stem().string() + ".d");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    settingsFile_ = folder_ / "config" / "settings.toml";
    tomlStore_ = std::make_unique<TomlSettingsStore>(settingsFile_);
    settings_ = tomlStore_.get();
    if (const char* old = getenv("TMPDIR")) oldTmpDir_ = old;
    RemoveTempDir();  // a fresh folder under the TMPDIR this case sets
  }

  ~StartFailure() override {
    if (oldTmpDir_) setenv("TMPDIR", oldTmpDir_->c_str(), 1); else unsetenv("TMPDIR");
    std::error_code ignored;
    fs::permissions(folder_ / "tmp", fs::perms::owner_all, ignored);
  }

  // Makes the fault happen and writes the package.
  void Arrange(Fault fault) {
    AddItems(2);
    setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
    fs::create_directories(folder_ / "tmp");
    switch (fault) {
      case Fault::DamagedPackage:
        ASSERT_TRUE(WritePackage(content_, packageFile_));
        fs::resize_file(packageFile_, fs::file_size(packageFile_) - 3);
        return;
      case Fault::SettingsWrongType:
        WriteText(settingsFile_, "[savers.\"Test Saver\"]\nSeconds = 1.5\n");
        break;
      case Fault::SettingsNotToml:
        WriteText(settingsFile_, "[savers.\"Test Saver\"]\nSeconds = = 3\n");
        break;
      case Fault::SettingsFolder:
        fs::create_directories(settingsFile_);
        break;
      case Fault::TempReadOnly:
        fs::permissions(folder_ / "tmp", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        break;
      case Fault::TempFull:
        // The background is the one payload start-up writes to the folder.
        content_.background = PayloadSource::Bytes(SolidBmp(0x00336699, 200, 100));
        content_.header.BackgroundExt = ".bmp";
        break;
    }
    ASSERT_TRUE(WritePackage(content_, packageFile_));
  }

  // Starts the run with the fault's conditions in force: without the superuser's power to write
  // anywhere for a read-only folder, with a file size limit for a full one.
  bool StartUnder(Fault fault, Role role = Role::Saver) {
    if (fault == Fault::TempReadOnly) {
      WithoutPermissionOverride asOwner;
      return StartOnPackageFile(role);
    }
    if (fault == Fault::TempFull) {
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit tiny = old;
      tiny.rlim_cur = 1000;
      auto oldHandler = signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      setrlimit(RLIMIT_FSIZE, &tiny);
      bool started = StartOnPackageFile(role);
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, oldHandler);
      return started;
    }
    return StartOnPackageFile(role);
  }

  std::vector<std::string> Expected(const FailureCase& c) const {
    std::vector<std::string> names = c.causeNames;
    for (std::string& name : names) {
      if (name == "$package") name = PathText(packageFile_);
      if (name == "$settings") name = PathText(settingsFile_);
      if (name == "$tmp") name = PathText(folder_ / "tmp");
    }
    return names;
  }

  fs::path folder_;
  fs::path settingsFile_;
  std::unique_ptr<TomlSettingsStore> tomlStore_;
  std::optional<std::string> oldTmpDir_;
};

TEST_P(StartFailure, ShowsTheOneMessageAndNamesTheCause) {
  const FailureCase& c = GetParam();
  Arrange(c.fault);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(StartUnder(c.fault));
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(loop_.quitting());
  ASSERT_EQ(desktop_.errorBoxes().size(), 1u);
  const std::string& box = desktop_.errorBoxes()[0].text;
  const std::string& cause = main_->failure();
  if (c.boxNamesCause) {
    EXPECT_EQ(box, std::string(kPackageErrorText) + "\r\n\r\n" + cause);
  } else {
    EXPECT_EQ(box, kPackageErrorText);
  }
  for (const std::string& name : Expected(c)) EXPECT_NE(cause.find(name), std::string::npos) << name << " not in: " << cause;
  EXPECT_EQ(stderrText, "glimmerbox: " + cause + "\n");
}

TEST_P(StartFailure, InsideAHostsWindowShowsNoBox) {
  const FailureCase& c = GetParam();
  Arrange(c.fault);
  hostWindow_ = 0x600001;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(StartUnder(c.fault));
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(loop_.quitting());
  EXPECT_TRUE(desktop_.errorBoxes().empty());
  EXPECT_FALSE(main_->failure().empty());
  EXPECT_EQ(stderrText, "glimmerbox: " + main_->failure() + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StartFailure,
    ::testing::Values(
        FailureCase{"DamagedPackage", Fault::DamagedPackage, {"$package", "package mark"}},
        FailureCase{"SettingsWrongType", Fault::SettingsWrongType, {"$settings", "\"Test Saver\"", "\"Seconds\"", "a real number"}, true},
        FailureCase{"SettingsNotToml", Fault::SettingsNotToml, {"$settings", "line 2"}, true},
        FailureCase{"SettingsFolder", Fault::SettingsFolder, {"$settings", "Is a directory"}, true},
        FailureCase{"TempReadOnly", Fault::TempReadOnly, {"$tmp", "temporary folder", "Permission denied"}},
        FailureCase{"TempFull", Fault::TempFull, {"$tmp", "SSBG.bmp", "File too large"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The configuration role: settings it could not read are neither overwritten nor reported as kept.
class ConfigFailure : public StartFailure {};

TEST_P(ConfigFailure, WritesNothingOverSettingsItCouldNotRead) {
  const FailureCase& c = GetParam();
  Arrange(c.fault);
  const std::string before = fs::is_regular_file(settingsFile_) ? ReadText(settingsFile_) : "";
  ::testing::internal::CaptureStderr();
  if (StartUnder(c.fault, Role::Config)) main_->FormClose();
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(main_->failure().empty());
  for (const std::string& name : Expected(c)) EXPECT_NE(main_->failure().find(name), std::string::npos) << name;
  ASSERT_EQ(desktop_.errorBoxes().size(), 1u);
  const std::string& box = desktop_.errorBoxes()[0].text;
  for (const std::string& name : Expected(c)) {
    EXPECT_EQ(box.find(name) != std::string::npos, c.boxNamesCause) << name << " in the box: " << box;
  }
  if (fs::is_regular_file(settingsFile_)) {
    EXPECT_EQ(ReadText(settingsFile_), before);
  }
  EXPECT_TRUE(shell_.opened().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigFailure,
    ::testing::Values(
        FailureCase{"DamagedPackage", Fault::DamagedPackage, {"$package"}},
        FailureCase{"SettingsWrongType", Fault::SettingsWrongType, {"$settings", "\"Seconds\""}, true},
        FailureCase{"SettingsNotToml", Fault::SettingsNotToml, {"$settings", "line 2"}, true},
        FailureCase{"SettingsFolder", Fault::SettingsFolder, {"$settings", "Is a directory"}, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(SaverRun, TheConfigurationRoleReportsSettingsItCouldNotSave) {
  AddItems(1);
  const fs::path folder = fs::path(GB_TEST_OUT_DIR) / "frame" / "unsavable";
  fs::remove_all(folder);
  WriteText(folder, "a file where the settings folder should be");
  TomlSettingsStore store(folder / "settings.toml");
  settings_ = &store;
  ASSERT_TRUE(StartRole(Role::Config));
  ::testing::internal::CaptureStderr();
  main_->FormClose();
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(main_->failure().find("the settings could not be saved"), std::string::npos) << main_->failure();
  EXPECT_NE(main_->failure().find(PathText(folder)), std::string::npos) << main_->failure();
  EXPECT_EQ(stderrText, "glimmerbox: " + main_->failure() + "\n");
  EndMainWindow();
}

}  // namespace
}  // namespace gb::test
