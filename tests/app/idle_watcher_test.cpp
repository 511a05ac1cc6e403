// The idle watcher's loop on the headless back end: the virtual clock makes every moment exact.
#include <gtest/gtest.h>

#include <sstream>

#include "app/idle_watcher.h"
#include "backends/headless/headless_idle.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"

namespace gb {
namespace {

constexpr uint32_t kTimeout = 2000;

class IdleWatcherTest : public ::testing::Test {
 protected:
  IdleWatcherTest() : loop_(pump_, clock_), source_(loop_), saver_(loop_) {
    options_.saver = "/savers/holiday";
    options_.timeoutMilliseconds = kTimeout;
    options_.firstBackOffMilliseconds = 10'000;
    options_.longestBackOffMilliseconds = 40'000;
  }

  // Starts the watch and runs the loop until `end` (virtual milliseconds).
  void RunUntil(uint32_t end) {
    watcher_ = std::make_unique<IdleWatcher>(loop_, clock_, source_, saver_, options_, log_);
    for (HeadlessBlocker* b : blockers_) watcher_->AddBlocker(*b);
    ASSERT_TRUE(watcher_->Start().ok());
    loop_.At(end, [this] { loop_.Quit(); });
    loop_.Run();
  }
  void At(uint32_t time, std::function<void()> fn) { loop_.At(time, std::move(fn)); }
  std::vector<uint32_t> StartTimes() const {
    std::vector<uint32_t> times;
    for (const auto& s : saver_.starts()) times.push_back(s.time);
    return times;
  }

  PumpMainThread pump_;
  VirtualClock clock_;
  HeadlessEventLoop loop_;
  HeadlessIdleSource source_;
  HeadlessSaverProcess saver_;
  IdleWatcherOptions options_;
  std::vector<HeadlessBlocker*> blockers_;
  std::ostringstream log_;
  std::unique_ptr<IdleWatcher> watcher_;
};

TEST_F(IdleWatcherTest, StartsTheSaverWithSlashSAfterTheTimeoutAndInputRestartsTheCount) {
  At(1500, [this] { source_.Input(); });  // before the timeout: counting again from 1.5 s
  RunUntil(10'000);
  ASSERT_EQ(StartTimes(), std::vector<uint32_t>{3500});
  EXPECT_EQ(saver_.starts()[0].program, "/savers/holiday");
  EXPECT_EQ(saver_.starts()[0].arguments, std::vector<std::string>{"/s"});
  EXPECT_TRUE(watcher_->saverActive());
}

TEST_F(IdleWatcherTest, OneSaverAtATimeAndTheEndReArms) {
  // Input while the saver runs is the saver's to answer: no second start, and the count begins
  // again only when it ends.
  At(3000, [this] { source_.Input(); });
  At(4000, [this] { saver_.End(0); });
  At(8000, [this] { saver_.End(0); });
  RunUntil(9000);
  EXPECT_EQ(StartTimes(), (std::vector<uint32_t>{2000, 6000}));
  EXPECT_EQ(saver_.overlaps(), 0);
}

TEST_F(IdleWatcherTest, WaitingWakesOnlyOncePerTimeout) {
  // An hour of idleness with the saver running: the source is not woken again and again.
  RunUntil(3'600'000);
  EXPECT_EQ(StartTimes(), std::vector<uint32_t>{2000});
  EXPECT_EQ(source_.wakeups(), 1);
}

TEST_F(IdleWatcherTest, ASaverFailingAtOnceBacksOffDoublingAndSaysWhyOnce) {
  saver_.Script({{100, 1}, {100, 1}, {100, 1}, {100, 1}, {100, 1}});
  RunUntil(120'000);
  // 2 s idle, then 10, 20, 40 and 40 s (the longest) after each failure.
  EXPECT_EQ(StartTimes(), (std::vector<uint32_t>{2000, 12'100, 32'200, 72'300, 112'400}));
  std::string log = log_.str();
  EXPECT_NE(log.find("failed at once (exit status 1)"), std::string::npos) << log;
  EXPECT_EQ(log.find("failed at once"), log.rfind("failed at once")) << "said more than once:\n" << log;
}

TEST_F(IdleWatcherTest, FailuresAfterTheQuickWindowOrWithStatusZeroDoNotBackOff) {
  // Ending after 2 s with an error, or at once without one, is an ordinary end: re-arm.
  saver_.Script({{2500, 3}, {10, 0}, {100, 1}});
  RunUntil(20'000);
  // Only the third run failed at once: 10 s later it is tried again.
  EXPECT_EQ(StartTimes(), (std::vector<uint32_t>{2000, 6500, 8510, 18'610}));
}

TEST_F(IdleWatcherTest, AGoodRunEndsTheBackOff) {
  saver_.Script({{100, 1}, {5000, 0}, {100, 1}});
  RunUntil(40'000);
  // Second failure streak starts over at the first wait (10 s), not the doubled one.
  EXPECT_EQ(StartTimes(), (std::vector<uint32_t>{2000, 12'100, 19'100, 29'200}));
  std::string log = log_.str();
  EXPECT_NE(log.find("failed at once"), log.rfind("failed at once")) << "each streak is said:\n" << log;
}

TEST_F(IdleWatcherTest, ASaverThatCannotStartIsTriedAgainOnlyAfterTheWait) {
  saver_.FailStarts("No such file or directory");
  At(15'000, [this] { saver_.FailStarts(std::nullopt); });
  RunUntil(40'000);
  EXPECT_EQ(StartTimes(), std::vector<uint32_t>{32'000});  // failed at 2 s and 12 s, waited 10 then 20 s
  std::string log = log_.str();
  EXPECT_NE(log.find("cannot start /savers/holiday: No such file or directory"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot start"), log.rfind("cannot start")) << log;
}

TEST_F(IdleWatcherTest, AHoldPreventsTheStartAndItsReleaseCountsAFullTimeout) {
  HeadlessBlocker inhibitor;
  inhibitor.Hold("an application asked to keep the screen on (playing a film)");
  blockers_ = {&inhibitor};
  At(9000, [&] { inhibitor.Release(); });
  RunUntil(20'000);
  EXPECT_EQ(StartTimes(), std::vector<uint32_t>{11'000});
  EXPECT_NE(log_.str().find("not starting the saver: an application asked"), std::string::npos) << log_.str();
}

TEST_F(IdleWatcherTest, AHoldThatOnlyAnswersIsAskedAgainOncePerTimeout) {
  // A full-screen window closing tells nobody: the next question finds it gone.
  HeadlessBlocker fullScreen;
  fullScreen.Hold("the focused window is full screen");
  blockers_ = {&fullScreen};
  At(5000, [&] { fullScreen.Hold("the focused window is full screen"); });
  At(6500, [&] { fullScreen = HeadlessBlocker(); });  // gone without a word
  RunUntil(20'000);
  EXPECT_EQ(StartTimes(), std::vector<uint32_t>{8000});  // asked at 2, 4, 6 and 8 s
  EXPECT_EQ(log_.str().find("not starting"), log_.str().rfind("not starting")) << "said once:\n" << log_.str();
}

TEST_F(IdleWatcherTest, InputDuringAHoldWaitsForANewTimeout) {
  HeadlessBlocker inhibitor;
  inhibitor.Hold("held");
  blockers_ = {&inhibitor};
  At(2500, [&] { source_.Input(); });
  At(3000, [&] { inhibitor = HeadlessBlocker(); });
  RunUntil(10'000);
  EXPECT_EQ(StartTimes(), std::vector<uint32_t>{4500});
}

TEST_F(IdleWatcherTest, BusAnswersFollowTheSaverAndIdleness) {
  uint32_t idleAt3 = 99, idleAt9 = 99, activeAt9 = 99;
  bool activeAt1 = true;
  At(1000, [&] { activeAt1 = watcher_->saverActive(); });
  At(3000, [&] { idleAt3 = watcher_->idleSeconds(); });
  At(9000, [&] {
    idleAt9 = watcher_->idleSeconds();
    activeAt9 = watcher_->saverActiveSeconds();
  });
  At(9500, [&] { saver_.End(0); });
  At(10'000, [&] { watcher_->SimulateUserActivity(); });
  RunUntil(11'000);
  EXPECT_FALSE(activeAt1);
  EXPECT_EQ(idleAt3, 3u);
  EXPECT_EQ(idleAt9, 9u);
  EXPECT_EQ(activeAt9, 7u);
  // After the end at 9.5 s the count starts again; the request at 10 s restarts it once more.
  EXPECT_EQ(StartTimes(), std::vector<uint32_t>{2000});
  EXPECT_GE(source_.rearms(), 2);
}

TEST_F(IdleWatcherTest, StoppingEndsARunningSaver) {
  At(3000, [this] { watcher_->Stop(); });
  RunUntil(3500);
  EXPECT_FALSE(saver_.running());
  EXPECT_EQ(StartTimes(), std::vector<uint32_t>{2000});
  EXPECT_EQ(log_.str().find("failed"), std::string::npos) << "our own stop is no failure:\n" << log_.str();
}

}  // namespace
}  // namespace gb
