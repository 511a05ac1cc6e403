// Whole saver runs under conditions a quiet test machine never produces by itself: a slow
// transition worker, an exit at the one moment the worker has finished but its end task has not
// run, the program's own file replaced or deleted while the show goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "saver_fixture.h"

namespace gb::test {
namespace {

using K = InputEvent::Kind;

uint64_t ScreenHash(const Bitmap32& b) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixels
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) h = (h ^ b.At(x, y)) * 1099511628211ull;
  }
  return h;
}

// What a run showed: every item with its time, effect and steps, and the screen at every move of
// the clock (the picture that stood still until then).
struct RunRecord {
  std::vector<std::tuple<uint32_t, int32_t, int32_t, int32_t>> shown;
  std::vector<std::pair<uint32_t, uint64_t>> frames;
};

// One whole run of a show of four items with a transition between each two, as its own fixture,
// so one test can compare runs.
class TransitionShowRun : public SaverRun {
 public:
  void TestBody() override {}

  RunRecord Run(std::function<void(TransWorkerPoint)> onWorker) {
    AddItems(4);
    content_.header.Seconds = 1;
    content_.header.DisplayOrder = 1;
    // Crossfade, a slide, a box and a random one each time.
    content_.strings.Effect = std::string{static_cast<char>(115), static_cast<char>(1), static_cast<char>(23),
                                          static_cast<char>(0xFF)};
    RunRecord record;
    EXPECT_TRUE(StartRole());
    TransObserver observer;
    observer.onWorker = std::move(onWorker);
    engine_->SetTransObserver(std::move(observer));
    loop_.SetAdvanceHook([&](uint32_t, uint32_t to) {
      record.frames.emplace_back(to, ScreenHash(window_.headlessScreen().bitmap()));
    });
    RunUntil(12500);
    loop_.SetAdvanceHook(nullptr);
    for (const ShownItem& s : shown_) record.shown.emplace_back(s.time, s.item, s.effect, s.steps);
    return record;
  }
};

// A headless run is a function of package, settings, seed and size alone: a worker slowed down in
// real time (before it starts, after each paint, and in the gap between its clean-up and its end
// task) changes nothing the run shows, nor when.
TEST(SaverConditions, ASlowWorkerChangesNothingInAHeadlessRun) {
  RunRecord normal = TransitionShowRun().Run({});
  ASSERT_GE(normal.shown.size(), 8u);
  ASSERT_GT(normal.frames.size(), 100u);  // the transitions' steps are among them

  using namespace std::chrono_literals;
  RunRecord slowed = TransitionShowRun().Run([](TransWorkerPoint point) {
    std::this_thread::sleep_for(point == TransWorkerPoint::Painted ? 50us : 5ms);
  });
  EXPECT_EQ(slowed.shown, normal.shown);
  EXPECT_EQ(slowed.frames, normal.frames);
}

// An exit that lands when the worker has cleared TransBusy but before its end task has run: the
// window goes, and the end task then finds nothing to restart.
TEST_F(SaverRun, AnExitBetweenTheWorkersEndAndItsEndTaskRunsNothingOnTheClosedWindow) {
  AddItems(2);
  content_.header.Seconds = 1;
  content_.strings.Effect = std::string(1, static_cast<char>(115));
  ASSERT_TRUE(StartRole());
  std::mutex m;
  std::condition_variable cv;
  bool cleaned = false;
  bool released = false;
  TransObserver observer;
  observer.onWorker = [&](TransWorkerPoint point) {
    if (point != TransWorkerPoint::Cleaned) return;
    std::unique_lock lock(m);
    cleaned = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
  };
  engine_->SetTransObserver(std::move(observer));
  // The first transition starts at 1000; the loop stops as its worker moves the clock on, and the
  // test serves the worker's paints until it holds after its clean-up.
  RunUntil(1001);
  ASSERT_TRUE(engine_->TransBusy);
  pump_.RunUntil([&] {
    std::lock_guard lock(m);
    return cleaned;
  });
  ASSERT_TRUE(cleaned);
  ASSERT_FALSE(engine_->TransBusy);
  ASSERT_TRUE(engine_->TransitionPending());
  // A key now: the saver closes, and the window and its driver go.
  window_.Inject({K::KeyDown, {}, Key::Other});
  EXPECT_TRUE(main_->closed());
  EndMainWindow();
  {
    std::lock_guard lock(m);
    released = true;
  }
  cv.notify_all();
  // The end task runs now, as the program's end serves the queue (the engine's shutdown); under
  // the sanitizer build a handler reaching the freed window or driver is reported.
  engine_->ShutdownTransition();
  pump_.RunQueued();
  EXPECT_FALSE(engine_->TransitionPending());
}

// A show of three items, one a second in their order, without transitions; the program's file is
// replaced by another package (other pictures) or deleted while the first item is on show.
class FileGoneRun : public SaverRun {
 public:
  void TestBody() override {}

  void Run(bool replace) {
    AddItems(3);
    content_.header.Seconds = 1;
    content_.strings.Effect.clear();
    ASSERT_TRUE(StartRole());
    loop_.At(500, [this, replace] {
      if (replace) {
        PackageContent other = content_;
        for (size_t i = 0; i < other.items.size(); ++i) {
          other.items[i].data = PayloadSource::Bytes(SolidBmp(0x00FF00FFu - static_cast<uint32_t>(i)));
        }
        const std::filesystem::path next = packageFile_.string() + ".new";
        ASSERT_TRUE(WritePackage(other, next));
        std::filesystem::rename(next, packageFile_);
      } else {
        std::filesystem::remove(packageFile_);
      }
    });
    std::vector<Pixel> screens;
    for (uint32_t t : {1500u, 2500u, 3500u}) loop_.At(t, [this, &screens] { screens.push_back(ScreenPixel()); });
    RunUntil(3600);
    EXPECT_EQ(ShownOrder(), (std::vector<int32_t>{0, 1, 2, 0}));
    EXPECT_EQ(screens, (std::vector<Pixel>{ColorToPixel(ItemColour(1)), ColorToPixel(ItemColour(2)),
                                           ColorToPixel(ItemColour(0))}));
  }
};

// Building a new saver over the file of a running one replaces it (a new file renamed over the
// old); removing it deletes it. Either way the run goes on with its own content: every item comes
// from the file as it was opened at start.
TEST(SaverConditions, TheShowGoesOnWithItsOwnContentWhenItsFileIsReplacedOrDeleted) {
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replaced" : "deleted");
    FileGoneRun().Run(replace);
  }
}

}  // namespace
}  // namespace gb::test
