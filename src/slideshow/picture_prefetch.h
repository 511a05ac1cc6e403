// PicturePrefetch: the next item's picture decoded on a worker thread while the current one shows,
// so that at the item's turn the picture is ready and its transition starts without the decode's
// wait. The renderer extracts the payload on the main thread and hands over the file's bytes; the
// worker decodes them (and the mask's) through the same step the renderer's own load uses, and the
// renderer takes the result at the item's turn (waiting for a decode still running rather than
// decoding twice).
//
// One decode is held at a time. Dropping it (a new one, the owner's end) never waits: the worker
// then finishes on its own and its result is thrown away. The worker owns everything it uses — the
// bytes, the options and its own copy of the codec set — so it touches nothing of the show, the
// renderer or the program's services, which may be gone by the time it ends.
//
// The worker is a second thread beside the transition worker. It is started only after the
// transition has ended, so the two do not compete for the second core while a transition paints.
// Methods: main thread only.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/geometry.h"
#include "base/result.h"
#include "codec/picture_codecs.h"
#include "slideshow/item_picture.h"

namespace gb {

// What the worker needs for one item, owned by it.
struct PrefetchRequest {
  int32_t index = -1;
  Size frame;                 // the size of the frame the picture is meant for
  std::string ext;            // the item's extension, "" to decide by content
  std::vector<uint8_t> data;  // the item's file
  DecodeOptions options;      // as ItemDecodeOptions gives them for `frame`
  int32_t filter = 0;
  // The mask's format and file, for an item with a mask; a mask file that could not be extracted is
  // an empty one, which decodes to nothing and hides the item, as at its turn.
  std::optional<int32_t> maskFormat;
  std::vector<uint8_t> maskData;
  DecodeOptions maskLimits;
};

class PicturePrefetch {
 public:
  // Keeps a copy of codecs for its workers.
  explicit PicturePrefetch(const PictureCodecs& codecs);
  ~PicturePrefetch();  // drops the held decode without waiting for it
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // Starts decoding on a new worker; a decode held before is dropped. Throws when no thread can
  // be started (nothing is then held).
  void Start(PrefetchRequest request);
  // A decode is held for item index (for frame, when given).
  bool Holds(int32_t index, std::optional<Size> frame = std::nullopt) const;
  // The held decode of item index, no longer held afterwards. Nothing when none is held for index.
  // Otherwise its result, waited for when the worker is still at it; an error when the decode failed
  // or was made for a frame of another size than `frame` (that one is dropped without waiting).
  std::optional<Result<ItemPicture>> Take(int32_t index, Size frame);
  // Lets go of the held decode, if any, without waiting.
  void Drop();

  // The end of the held worker's run, for tests that wait for it (also after a drop); a default
  // (invalid) future when nothing is held.
  std::shared_future<void> WorkerFinished() const { return finished_; }
  // How many decodes were started, for tests and benchmarks.
  int64_t starts() const { return starts_; }

 private:
  struct Job;

  std::shared_ptr<const PictureCodecs> codecs_;
  std::thread worker_;
  std::future<Result<ItemPicture>> result_;
  std::shared_future<void> finished_;
  int32_t index_ = -1;
  Size frame_;
  int64_t starts_ = 0;
};

}  // namespace gb
