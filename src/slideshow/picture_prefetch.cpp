#include "slideshow/picture_prefetch.h"

#include <exception>
#include <new>
#include <utility>

namespace gb {

// Shared by the prefetcher and its worker; the last of the two to let go frees it.
struct PicturePrefetch::Job {
  std::shared_ptr<const PictureCodecs> codecs;
  PrefetchRequest request;
  std::promise<Result<ItemPicture>> result;
  std::promise<void> finished;

  Result<ItemPicture> Decode() const {
    const PrefetchRequest& r = request;
    Bitmap32 picture;
    GB_TRY_ASSIGN(picture, DecodeItemPicture(*codecs, r.ext, r.data, r.options, r.filter));
    ItemPicture item{std::move(picture), std::nullopt};
    if (r.maskFormat) {
      // As at the item's turn, a mask that cannot be had hides the item rather than failing it.
      Result<Bitmap32> mask = DecodeMaskPicture(*codecs, *r.maskFormat, r.maskData, r.maskLimits);
      item.mask = mask ? std::move(mask).value() : Bitmap32{};
    }
    return item;
  }

  void Run() {
    try {
      result.set_value(Decode());
    } catch (const std::bad_alloc&) {
      result.set_value(Fail("out of memory"));
    } catch (const std::exception& e) {
      result.set_value(Fail(e.what()));
    }
    finished.set_value();
  }
};

PicturePrefetch::PicturePrefetch(const PictureCodecs& codecs)
    : codecs_(std::make_shared<const PictureCodecs>(codecs)) {}

PicturePrefetch::~PicturePrefetch() { Drop(); }

void PicturePrefetch::Start(PrefetchRequest request) {
  Drop();
  auto job = std::make_shared<Job>();
  job->codecs = codecs_;
  const int32_t index = request.index;
  const Size frame = request.frame;
  job->request = std::move(request);
  std::future<Result<ItemPicture>> result = job->result.get_future();
  std::shared_future<void> finished = job->finished.get_future().share();
  worker_ = std::thread([job] { job->Run(); });
  result_ = std::move(result);
  finished_ = std::move(finished);
  index_ = index;
  frame_ = frame;
  ++starts_;
}

bool PicturePrefetch::Holds(int32_t index, std::optional<Size> frame) const {
  return result_.valid() && index == index_ && (!frame || *frame == frame_);
}

std::optional<Result<ItemPicture>> PicturePrefetch::Take(int32_t index, Size frame) {
  if (!Holds(index)) return std::nullopt;
  if (frame != frame_) {
    // The window took another size since (a host resized it): the picture was reduced or drawn
    // for the old one.
    Drop();
    return Result<ItemPicture>(Fail("decoded ahead for another frame size"));
  }
  Result<ItemPicture> picture = result_.get();
  worker_.join();
  Drop();
  return picture;
}

void PicturePrefetch::Drop() {
  // A worker still decoding goes on alone; the job it shares keeps what it uses alive.
  if (worker_.joinable()) worker_.detach();
  result_ = {};
  finished_ = {};
  index_ = -1;
  frame_ = {};
}

}  // namespace gb
