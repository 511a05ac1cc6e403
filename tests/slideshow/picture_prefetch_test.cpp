// The look-ahead: the next item's picture decoded on a worker, taken at the item's turn.
#include "slideshow/picture_prefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "show_fixture.h"
#include "support/distinct_picture.h"

namespace gb {
namespace {

using test::DistinctPicture;
using test::PictureItem;

// Watches the decodes of ".tst" items (PNG files under another name): how many ran, with which
// reduced size, and lets a test fail the next ones or hold one until it releases it.
struct DecodeProbe {
  std::atomic<int> decodes{0};
  std::atomic<int> failuresLeft{0};
  std::mutex mutex;
  std::vector<Size> atLeast;
  std::promise<void> started;
  std::shared_future<void> gate;  // when valid, a decode waits for it
};

class PrefetchTest : public test::ShowFixture {
 protected:
  PrefetchTest() {
    AddFormat({{"tst"}, nullptr, [probe = probe_](Bytes data, const DecodeOptions& options, const PictureCodecs& codecs) {
                 {
                   std::lock_guard lock(probe->mutex);
                   probe->atLeast.push_back(options.atLeast);
                 }
                 if (probe->decodes++ == 0 && probe->gate.valid()) {
                   probe->started.set_value();
                   probe->gate.wait();
                 }
                 if (probe->failuresLeft > 0) {
                   --probe->failuresLeft;
                   return Result<Bitmap32>(Bitmap32{});  // no pixels: a refusal the content cannot override
                 }
                 return codecs.Decode("png", data, options);
               }});
  }

  static ItemEntry ProbedItem(const Bitmap32& picture, int32_t sizeMode = 0) {
    ItemEntry item = PictureItem(picture, sizeMode);
    item.record.Ext = ".tst";
    return item;
  }
  // Shows item 0 and starts item 1's decode ahead, which is held inside the decoder until the
  // returned promise is kept.
  std::promise<void> ShowFirstWithTheNextDecodeHeld() {
    std::promise<void> release;
    probe_->gate = release.get_future().share();
    std::future<void> started = probe_->started.get_future();
    ShowItem(0);
    renderer().PrefetchItem(1);
    started.wait();
    return release;
  }
  int decodes() const { return probe_->decodes; }
  std::vector<Size> atLeast() {
    std::lock_guard lock(probe_->mutex);
    return probe_->atLeast;
  }

  std::shared_ptr<DecodeProbe> probe_ = std::make_shared<DecodeProbe>();
};

TEST_F(PrefetchTest, TheTurnTakesThePictureDecodedAheadWithTheSamePixels) {
  // A grey filter and a mask: the worker's decode must give the cache exactly what the turn's does.
  ItemEntry item = ProbedItem(DistinctPicture(40, 30));
  item.record.Filter = 2;
  item.record.MaskIndex = 0;
  MaskEntry mask;
  mask.record.Format = 0;
  std::vector<uint32_t> levels(40 * 30);
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint32_t>(i * 7 % 256);
  mask.data = PayloadSource::Bytes(test::BmpFile(40, 30, 8, levels));
  content.masks = {mask};
  content.items = {PictureItem(DistinctPicture(8, 8)), item};
  Load();
  ShowItem(0);
  renderer().PrefetchItem(1);
  EXPECT_EQ(renderer().prefetch().starts(), 1);
  ShowItem(1);
  EXPECT_EQ(decodes(), 1);
  EXPECT_FALSE(renderer().prefetch().Holds(1));
  EXPECT_EQ(window.ShownPicture, 1);
  // The look-ahead's own temporary files are gone; the turn extracted nothing.
  EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
  const Bitmap32 ahead = primary().bitmap();

  // The same items without the look-ahead.
  show.MemImages.Reset(2);
  ShowItem(0);
  ShowItem(1);
  EXPECT_EQ(decodes(), 2);
  test::ExpectSamePicture(ahead, primary().bitmap(), "prefetch_same_pixels");
}

TEST_F(PrefetchTest, ADecodeStillRunningAtTheTurnIsWaitedForNotRepeated) {
  content.items = {PictureItem(DistinctPicture(8, 8)), ProbedItem(DistinctPicture(20, 10))};
  Load();
  std::promise<void> release = ShowFirstWithTheNextDecodeHeld();
  std::thread releaser([&] { release.set_value(); });
  ShowItem(1);
  releaser.join();
  EXPECT_EQ(decodes(), 1);
  EXPECT_TRUE(show.MemImages[1].Loaded);
  EXPECT_EQ(window.ShownPicture, 1);
}

TEST_F(PrefetchTest, AResizeInBetweenDropsTheDecodeAhead) {
  content.items = {PictureItem(DistinctPicture(8, 8)), ProbedItem(DistinctPicture(200, 150))};
  Load({64, 48});
  std::promise<void> release = ShowFirstWithTheNextDecodeHeld();
  std::shared_future<void> finished = renderer().prefetch().WorkerFinished();
  // The host resized the window: the next frame is composed at the new size, without waiting for
  // the decode made for the old one (still held here).
  window.clientSize = {32, 24};
  window.NoTransition = true;
  ShowItem(1);
  release.set_value();
  finished.wait();
  EXPECT_EQ(decodes(), 2);
  EXPECT_EQ(atLeast(), (std::vector<Size>{{64, 48}, {32, 24}}));
  EXPECT_EQ(window.ShownPicture, 1);
  EXPECT_EQ(window.Image32.bitmap.size(), (Size{32, 24}));
}

struct FailureCase {
  const char* name;
  int failures;  // decodes that fail: the one ahead, then the turn's own
  bool shown;
};

class PrefetchFailure : public PrefetchTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PrefetchFailure, AFailedDecodeAheadFallsBackToTheTurnsOwnDecode) {
  content.items = {PictureItem(DistinctPicture(8, 8)), ProbedItem(DistinctPicture(20, 10))};
  Load();
  probe_->failuresLeft = GetParam().failures;
  ShowItem(0);
  const Bitmap32 before = primary().bitmap();
  renderer().PrefetchItem(1);
  ShowItem(1);
  EXPECT_EQ(decodes(), 2);
  EXPECT_EQ(show.MemImages[1].Loaded, GetParam().shown);
  EXPECT_EQ(window.ShownPicture, GetParam().shown ? 1 : 0);
  if (!GetParam().shown) {
    // As without the look-ahead: the screen stays and so does the item's extracted file.
    EXPECT_EQ(primary().bitmap(), before);
    EXPECT_TRUE(std::filesystem::exists(tempDir() / "SSIMG.tst"));
  }
}

const FailureCase kFailureCases[] = {{"ahead_only", 1, true}, {"ahead_and_at_the_turn", 2, false}};
INSTANTIATE_TEST_SUITE_P(Decodes, PrefetchFailure, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefetchTest, TheRenderersEndWaitsForNoDecodeAndLeavesNoFile) {
  content.items = {PictureItem(DistinctPicture(8, 8)), ProbedItem(DistinctPicture(20, 10))};
  Load();
  std::promise<void> release = ShowFirstWithTheNextDecodeHeld();
  std::shared_future<void> finished = renderer().prefetch().WorkerFinished();
  DestroyRenderer();  // returns while the worker is held in its decode
  EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
  release.set_value();
  finished.wait();
  EXPECT_EQ(decodes(), 1);
  EXPECT_FALSE(show.MemImages[1].Loaded);
}

TEST_F(PrefetchTest, OnlyPicturesNotInTheCacheAreDecodedAheadOnce) {
  ItemEntry clip = ProbedItem(DistinctPicture(4, 4));
  clip.record.Ext = ".mpg";
  content.items = {PictureItem(DistinctPicture(8, 8)), clip, ProbedItem(DistinctPicture(20, 10)),
                   ProbedItem(DistinctPicture(10, 20))};
  Load();
  ShowItem(0);
  for (int32_t index : {0, 1, -1, 4}) renderer().PrefetchItem(index);  // cached, a clip, no items
  EXPECT_EQ(renderer().prefetch().starts(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(tempDir()));

  renderer().PrefetchItem(2);
  renderer().PrefetchItem(2);
  EXPECT_EQ(renderer().prefetch().starts(), 1);
  // The order changed: item 3 comes first and is decoded at its turn; item 2's decode stays held
  // and serves its turn later.
  ShowItem(3);
  ShowItem(2);
  EXPECT_EQ(decodes(), 2);
  EXPECT_EQ(window.ShownPicture, 2);
}

}  // namespace
}  // namespace gb
