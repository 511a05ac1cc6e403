// A saver's show and an effect preview running at once on one main thread and one clock, each on
// an engine of its own, as the authoring window runs its show preview beside its effect preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "frame/effect_preview.h"
#include "backends/headless/headless_screen.h"
#include "saver_fixture.h"

namespace gb::test {
namespace {

using Paint = std::tuple<TTransThread::Painter, Rect, Rect>;

// The painter calls an engine made, recorded on the main thread.
TransObserver Recorder(std::vector<Paint>& paints) {
  TransObserver o;
  o.onPaint = [&paints](TTransThread::Painter p, Rect src, Rect dst) { paints.emplace_back(p, src, dst); };
  return o;
}

// When withShow, a show of three items with a crossfade and a slide, chosen at random from the shared
// generator, which the show's engine does not re-seed from the clock: the preview's work beside it
// moves the show's transitions in time, and with them a clock seed, so a seed from the clock would
// choose other effects for a reason that is not under test; when withPreview, the panel's effect preview beside it on an engine with a generator of
// its own, clicked twice: effect 47 to the other picture, then effect 1 back.
class ShowAndPreview : public SaverRun {
 public:
  void TestBody() override {}

  struct Record {
    std::vector<Paint> showPaints;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> shown;  // item, effect, steps
    std::vector<Paint> previewPaints;
    int previewEnds = 0;
    int previewPaintsBesideTheShow = 0;
  };

  Record Run(bool withShow, bool withPreview) {
    Record r;
    AddItems(3);
    content_.header.Seconds = 1;
    content_.strings.Effect = std::string{static_cast<char>(115), static_cast<char>(5)};
    Random previewRandom;
    TransitionEngine previewEngine(pump_, clock_, previewRandom);
    HeadlessScreen previewScreen(kPreviewSize.width, kPreviewSize.height);
    EffectList list;
    auto preview = std::make_unique<EffectPreview>(loop_, previewEngine, previewScreen, list);
    auto click = [&](int32_t effect) {
      list.itemIndex = effect - 1;
      preview->lbEffectsClick();
    };
    preview->onEnded = [&](const PreviewStart&) {
      if (++r.previewEnds == 1) click(1);
    };
    TransObserver previewObserver;
    previewObserver.onPaint = [&](TTransThread::Painter p, Rect src, Rect dst) {
      r.previewPaints.emplace_back(p, src, dst);
      if (engine_ && engine_->TransBusy) ++r.previewPaintsBesideTheShow;
    };
    previewEngine.SetTransObserver(std::move(previewObserver));

    if (withShow) {
      EXPECT_TRUE(StartRole());
      engine_->SetTransObserver(Recorder(r.showPaints));
      engine_->SetReseedFromClock(false);
    }
    loop_.SetBusy([&] { return (engine_ && engine_->TransitionPending()) || previewEngine.TransitionPending(); });
    if (withPreview) {
      preview->Open();
      click(47);
    }
    if (withShow) {
      RunUntil(6000);
    } else {
      loop_.At(6000, [this] { loop_.Quit(); });
      loop_.Run();
    }
    for (const ShownItem& s : shown_) r.shown.emplace_back(s.item, s.effect, s.steps);
    // The saver has closed; the preview ends as the panel closes.
    preview.reset();
    previewEngine.ShutdownTransition();
    loop_.SetBusy(nullptr);
    return r;
  }
};

// Both engines' workers run together; each engine's painter calls are those it makes alone. A show
// stopped by the end of the run is cut short: its calls up to there are the same.
TEST(ShowBesidePreview, EachPaintsWhatItPaintsAlone) {
  const ShowAndPreview::Record show = ShowAndPreview().Run(true, false);
  const ShowAndPreview::Record preview = ShowAndPreview().Run(false, true);
  const ShowAndPreview::Record both = ShowAndPreview().Run(true, true);

  ASSERT_GE(show.shown.size(), 3u);
  ASSERT_EQ(preview.previewEnds, 2);
  EXPECT_EQ(both.previewEnds, 2);
  EXPECT_GT(both.previewPaintsBesideTheShow, 0) << "the two never overlapped";
  EXPECT_EQ(both.previewPaints, preview.previewPaints);

  const size_t shownBoth = std::min(both.shown.size(), show.shown.size());
  ASSERT_GE(shownBoth, 3u);
  EXPECT_TRUE(std::equal(both.shown.begin(), both.shown.begin() + shownBoth, show.shown.begin()))
      << "beside the preview: " << ::testing::PrintToString(both.shown)
      << "\nalone: " << ::testing::PrintToString(show.shown);
  const size_t paintsBoth = std::min(both.showPaints.size(), show.showPaints.size());
  ASSERT_GT(paintsBoth, 40u);  // two transitions at least
  EXPECT_TRUE(std::equal(both.showPaints.begin(), both.showPaints.begin() + paintsBoth, show.showPaints.begin()));
}

}  // namespace
}  // namespace gb::test
