// The show's driver and the main window: the driver asks for closing through its handler and
// never reaches into the window, not even when a transition ends after the window is gone.
#include <gtest/gtest.h>

#include "saver_fixture.h"

namespace gb::test {
namespace {

class DriverRun : public SaverRun {
 protected:
  // Two items and a slow crossfade: the second item's transition runs from 1 s to about 4 s.
  void StartSlowShow() {
    AddItems(2);
    content_.header.Seconds = 1;
    content_.header.EffectSpeed = 1;
    content_.strings.Effect = std::string(1, static_cast<char>(115));
    ASSERT_TRUE(StartRole());
    main_->driver().onFinish = [this] { ++finishRequests_; };
  }

  int finishRequests_ = 0;
};

TEST_F(DriverRun, AStopDuringATransitionIsReportedThroughTheHandlerAlone) {
  StartSlowShow();
  // What the exit rule does while a transition runs: only the engine's flags change.
  loop_.At(1030, [this] { engine_->TransStop = true; });
  RunUntil(8000);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_GE(finishRequests_, 1);
  // Closing is the window's business: told nothing, it stays open and shown.
  EXPECT_FALSE(main_->closed());
  EXPECT_TRUE(window_.visible());
  EXPECT_TRUE(window_.hasInputHandler());
}

TEST_F(DriverRun, ATransitionEndingAfterTheWindowIsGoneTouchesNothing) {
  StartSlowShow();
  RunUntil(1100);
  ASSERT_EQ(shown_.size(), 2u);
  ASSERT_TRUE(engine_->TransBusy.load());
  EndMainWindow();
  // The worker paints to its end and posts its end notice, which must find no driver to restart.
  pump_.RunUntil([this] { return !engine_->TransBusy.load(); });
  for (int i = 0; i < 20; ++i) pump_.ProcessPending(1);
  EXPECT_EQ(finishRequests_, 0);
  EXPECT_EQ(ScreenPixel(), ColorToPixel(ItemColour(1)));
}

// The next picture is decoded ahead at once after a frame that came without a transition, and
// only at a transition's end otherwise, so the decode keeps off the transition's second core.
TEST_F(DriverRun, TheNextPictureIsDecodedAheadAfterTheTransition) {
  AddItems(3);
  content_.header.Seconds = 1;
  content_.header.EffectSpeed = 1;
  content_.strings.Effect = std::string(1, static_cast<char>(115));
  ASSERT_TRUE(StartRole());
  auto starts = [this] { return main_->driver().renderer()->prefetch().starts(); };
  std::vector<std::pair<int32_t, int64_t>> startsAtShowing;  // item shown, decodes started ahead by then
  main_->driver().onItemShown = [&](int32_t item, int32_t, int32_t) { startsAtShowing.push_back({item, starts()}); };
  EXPECT_EQ(starts(), 1);  // the first frame was a plain copy: item 1 at once
  int64_t midTransition = -1;
  loop_.At(2000, [&] { midTransition = engine_->TransBusy.load() ? starts() : -1; });
  RunUntil(5500);
  EXPECT_EQ(midTransition, 1);
  ASSERT_GE(startsAtShowing.size(), 2u);
  EXPECT_EQ(startsAtShowing[0], std::make_pair(1, int64_t{1}));
  EXPECT_EQ(startsAtShowing[1], std::make_pair(2, int64_t{2}));
}

}  // namespace
}  // namespace gb::test
