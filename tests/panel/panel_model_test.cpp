// The panel's toolkit-free parts: the preview timer's rule, the change notice, the web address
// rule, the built-in pictures, and the effect preview driving the real engine on the headless
// back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/effect_preview.h"
#include "backends/headless/headless_event_loop.h"
#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "settings/config_panel.h"
#include "settings/panel_preview.h"
#include "trans/trans.h"

namespace gb {
namespace {

TEST(PreviewTimer, StartsOnlyWhenIdlePendingAndAnEntryIsHighlighted) {
  struct Case {
    bool busy;
    bool pending;
    int32_t itemIndex;
    bool starts;
  };
  const Case cases[] = {
      {false, true, 114, true},
      {true, true, 114, false},   // a transition runs: wait for its end
      {false, false, 114, false}, // nothing picked since the last start
      {false, true, -1, false},   // no entry highlighted
  };
  for (const Case& c : cases) {
    PanelPreview p;
    p.PreviewPending = c.pending;
    auto start = p.tmrPreviewTransTimer(c.busy, c.itemIndex);
    EXPECT_EQ(start.has_value(), c.starts) << c.busy << c.pending << c.itemIndex;
    // Only a start uses up the request and flips the picture.
    EXPECT_EQ(p.PreviewPending, c.pending && !c.starts);
    EXPECT_EQ(p.PreviewToggle, c.starts);
  }
}

TEST(PreviewTimer, AlternatesThePicturesAndPlaysTheHighlightedEntry) {
  PanelPreview p;
  std::vector<PreviewStart> starts;
  for (int32_t index : {114, 114, 0}) {
    p.lbEffectsClick();
    starts.push_back(*p.tmrPreviewTransTimer(false, index));
    EXPECT_FALSE(p.tmrPreviewTransTimer(false, index)) << "one click, one preview";
  }
  EXPECT_EQ(starts, (std::vector<PreviewStart>{{115, 1}, {115, 2}, {1, 1}}));
}

TEST(ChangeNotice, FollowsEveryActionWithTheRulesAlreadyApplied) {
  ConfigPanel panel;
  std::vector<std::string> seen;
  panel.onChange = [&] {
    seen.push_back(std::string(panel.gbPosition.enabled ? "pos on" : "pos off") + (panel.cbExitKeyboard.checked ? " kb" : ""));
  };
  panel.Select(panel.rbSizeNone);
  panel.Select(panel.rbSizeStretch);
  panel.SetChecked(panel.cbExitMouseMove, false);
  panel.SetChecked(panel.cbExitMouseButton, false);
  // The last ticked box refuses to go: the notice comes anyway, with the box ticked, so a view
  // that already showed it unticked puts it back.
  panel.SetChecked(panel.cbExitKeyboard, false);
  panel.btnSelectAllClick();
  EXPECT_EQ(seen, (std::vector<std::string>{"pos on kb", "pos off kb", "pos off kb", "pos off kb", "pos off kb", "pos off kb"}));
  EXPECT_EQ(panel.lbEffects.TickedCount(), kEffectCount);
}

TEST(WebsiteLink, GetsTheWebSchemeOnceWhenItHasNone) {
  const std::pair<std::string, std::string> cases[] = {
      {"example.com", "http://example.com"},
      {"http://example.com", "http://example.com"},
      {"HTTP://Example.com/A", "HTTP://Example.com/A"},
      {"hTtP://x", "hTtP://x"},
      {"https://secure.example", "https://secure.example"},
      {"www.example.com/http://", "http://www.example.com/http://"},
  };
  for (const auto& [given, opened] : cases) {
    std::string link = given;
    EXPECT_EQ(CompleteWebsiteLink(link), opened);
    EXPECT_EQ(CompleteWebsiteLink(link), opened) << "a second click changes nothing";
  }
}

TEST(PreviewPictures, AreTwoClearlyDifferentOpaquePicturesOfThePreviewSize) {
  const Bitmap32 a = PreviewPicture(1);
  const Bitmap32 b = PreviewPicture(2);
  ASSERT_EQ(a.size(), kPreviewSize);
  ASSERT_EQ(b.size(), kPreviewSize);
  int64_t different = 0;
  for (int32_t y = 0; y < a.height(); ++y) {
    for (int32_t x = 0; x < a.width(); ++x) {
      EXPECT_EQ(a.At(x, y) >> 24, 0xFFu);
      EXPECT_EQ(b.At(x, y) >> 24, 0xFFu);
      different += a.At(x, y) != b.At(x, y);
    }
  }
  EXPECT_GT(different, int64_t{kPreviewSize.width} * kPreviewSize.height * 9 / 10);
}

// The preview on the headless back end: the real engine, its worker, the virtual clock.
class HeadlessPreview : public ::testing::Test {
 protected:
  HeadlessPreview() : loop_(pump_, clock_), engine_(pump_, clock_) {
    loop_.SetBusy([this] { return engine_.TransitionPending(); });
    preview_.onStarted = [this](const PreviewStart& s) { events_.push_back("start " + std::to_string(s.effect)); };
    preview_.onEnded = [this](const PreviewStart& s) {
      events_.push_back("end " + std::to_string(s.effect));
      atEnd_.push_back(screen_.bitmap());
      if (--endsToWait_ == 0) {
        loop_.Quit();
      } else if (thenClick_) {
        Click(thenClick_);
        thenClick_ = 0;
      }
    };
    preview_.Open();
  }

  void Click(int32_t effect) {
    list_.itemIndex = effect - 1;
    preview_.lbEffectsClick();
  }

  PumpMainThread pump_;
  VirtualClock clock_;
  HeadlessEventLoop loop_;
  TransitionEngine engine_;
  HeadlessScreen screen_{kPreviewSize.width, kPreviewSize.height};
  EffectList list_;
  EffectPreview preview_{loop_, engine_, screen_, list_};
  std::vector<std::string> events_;
  std::vector<Bitmap32> atEnd_;  // the preview surface at each end
  int endsToWait_ = 1;
  int32_t thenClick_ = 0;        // clicked when the first preview ends
};

TEST_F(HeadlessPreview, PlaysTheClickedEffectToTheOtherPictureAndBack) {
  EXPECT_EQ(screen_.bitmap(), preview_.picture(2)) << "the panel opens on picture 2";
  endsToWait_ = 2;
  thenClick_ = 115;
  Click(115);
  loop_.Run();
  ASSERT_EQ(atEnd_.size(), 2u);
  EXPECT_EQ(atEnd_[0], preview_.picture(1));
  EXPECT_EQ(atEnd_[1], preview_.picture(2));
  EXPECT_EQ(events_, (std::vector<std::string>{"start 115", "end 115", "start 115", "end 115"}));
}

TEST_F(HeadlessPreview, AClickDuringAPreviewStartsTheNewOneAfterTheOldEnds) {
  int paints = 0;
  engine_.SetTransObserver({.onPaint = [&](TTransThread::Painter, Rect, Rect) {
                      if (++paints == 3) Click(116);
                    },
                    .onWait = {}, .onWorker = {}});
  endsToWait_ = 2;
  Click(1);
  loop_.Run();
  EXPECT_EQ(events_, (std::vector<std::string>{"start 1", "end 1", "start 116", "end 116"}));
  // The stopped preview still ended on its picture; the next one went back to the first.
  EXPECT_EQ(screen_.bitmap(), preview_.picture(2));
  EXPECT_LT(paints, 40) << "the first preview stopped early";
}

}  // namespace
}  // namespace gb
