#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "package/package_fixture.h"
#include "platform/system_dirs.h"

namespace gb {
namespace {

using namespace gb::test;

// Sets an environment variable for the test's duration.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool IsEmptyFolder(const fs::path& p) {
  bool empty = fs::is_directory(p);
  for (const auto& e : fs::recursive_directory_iterator(p)) {
    ADD_FAILURE() << "left behind: " << e.path();
    empty = false;
  }
  return empty;
}

TEST(TempDir, PrivateFolderMadeOnceAndRemovedWithItsContents) {
  ScratchDir parent;
  ScopedEnv env("TMPDIR", parent.path().c_str());
  RemoveTempDir();  // start from no folder, whatever ran before

  auto dir = TempDir();
  ASSERT_TRUE(dir) << dir.message();
  EXPECT_EQ(dir->back(), '/');
  const fs::path folder = fs::path(*dir).parent_path();
  EXPECT_EQ(folder.parent_path(), parent.path());
  EXPECT_NE(folder.filename(), "glimmerbox-XXXXXX");
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);  // 0700
  EXPECT_EQ(*TempDir(), *dir);  // one folder per run

  WriteFile(*dir + "SSIMG.jpg", "x");
  WriteFile(*dir + "SSSND.mp3", "y");
  RemoveTempDir();
  EXPECT_TRUE(IsEmptyFolder(parent.path()));
  RemoveTempDir();  // twice is harmless

  auto again = TempDir();
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *dir);
  RemoveTempDir();
}

TEST(TempDir, SignalSafeRemovalEmptiesAndRemovesTheFolder) {
  ScratchDir parent;
  ScopedEnv env("TMPDIR", parent.path().c_str());
  RemoveTempDir();
  auto dir = TempDir();
  ASSERT_TRUE(dir);
  WriteFile(*dir + "SSBG.png", "x");
  fs::create_directory(*dir + "empty");
  RemoveTempDirSignalSafe();
  EXPECT_TRUE(IsEmptyFolder(parent.path()));
  RemoveTempDir();  // nothing left to do
}

// The child makes the folder with a file in it, then gets the signal; the folder must be gone and
// the signal must still end the child (or reach the handler that was there before).
void MakeFolderThenRaise(const fs::path& parent, int sig) {
  setenv("TMPDIR", parent.c_str(), 1);
  auto dir = TempDir();
  if (!dir) _exit(10);
  WriteFile(*dir + "SSIMG.bmp", "picture");
  InstallTempDirSignalCleanup();
  raise(sig);
  _exit(11);  // not reached when the signal ends the program
}

void ExitThree(int) { _exit(3); }

class TempDirSignal : public ::testing::TestWithParam<int> {
 protected:
  // The same name in the parent and in the death test's child, which runs this test body again.
  static std::string FolderName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("gb-signal-") + info->name() + "-" + std::to_string(getuid());
    for (char& c : name) if (c == '/') c = '-';
    return name;
  }
};

TEST_P(TempDirSignal, RemovesTheFolderAndStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir parent(FolderName());
  auto run = [&] {
    // The death test starts its child with SIGPROF ignored (for profilers); start from the default.
    signal(GetParam(), SIG_DFL);
    MakeFolderThenRaise(parent.path(), GetParam());
  };
  EXPECT_EXIT(run(), ::testing::KilledBySignal(GetParam()), "");
  EXPECT_TRUE(IsEmptyFolder(parent.path()));
}

TEST_P(TempDirSignal, RunsTheEarlierHandlerAfterRemoving) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir parent(FolderName());
  auto run = [&] {
    signal(GetParam(), ExitThree);
    MakeFolderThenRaise(parent.path(), GetParam());
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(IsEmptyFolder(parent.path()));
}

// Every signal from outside whose default ends the program: a closing session, a terminal, kill,
// timers and limits, a reader gone away, the user signals.
INSTANTIATE_TEST_SUITE_P(Terminating, TempDirSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                           SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

void KeepGoing(int) {}

// A handler that only notes the signal for a loop to act on later (as the display library's
// does) would leave the program running in a modal wait that serves no loop; EndOnSignal ends it.
void RaiseDuringAModalWait(const fs::path& parent, int sig) {
  setenv("TMPDIR", parent.c_str(), 1);
  signal(sig, KeepGoing);
  auto dir = TempDir();
  if (!dir) _exit(10);
  WriteFile(*dir + "SSBG.png", "background");
  {
    EndOnSignal modal;
    raise(sig);
    _exit(11);  // the signal was not acted on
  }
}

TEST_P(TempDirSignal, EndsTheProgramDuringAModalWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir parent(FolderName());
  EXPECT_EXIT(RaiseDuringAModalWait(parent.path(), GetParam()), ::testing::KilledBySignal(GetParam()), "");
  EXPECT_TRUE(IsEmptyFolder(parent.path()));
}

TEST(EndOnSignal, OnlyWhileItLivesThenTheEarlierHandlerRunsAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    signal(SIGTERM, ExitThree);
    { EndOnSignal modal; }
    raise(SIGTERM);
    _exit(11);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), "");
}

TEST(WindowsDir, FollowsXdgDataHomeElseHome) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/here/");
    EXPECT_EQ(WindowsDir(), "/data/here/glimmerbox");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/path");  // only an absolute path counts
    EXPECT_EQ(WindowsDir(), "/home/someone/.local/share/glimmerbox");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(WindowsDir(), "/home/someone/.local/share/glimmerbox");
  }
}

}  // namespace
}  // namespace gb
