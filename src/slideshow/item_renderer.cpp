#include "slideshow/item_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "codec/picture_codecs.h"
#include "graphics/picture_filter.h"
#include "package/extract.h"
#include "raster/draw.h"
#include "slideshow/background.h"
#include "slideshow/caption.h"
#include "slideshow/item_picture.h"
#include "slideshow/placement.h"
#include "slideshow/slideshow_order.h"
#include "trans/trans.h"

namespace gb {

namespace {

constexpr std::array<std::string_view, 5> kClipExtensions = {".ASF", ".WMV", ".AVI", ".MPEG", ".MPG"};

// Extensions become part of a temporary file's name only when they are harmless: none at all, or
// a dot and one to four letters or digits.
Status CheckExtension(std::string_view ext) {
  if (ext.empty() || IsSafeExtension(ext)) return {};
  return Fail("refused file extension");
}

// Copies a payload out of the package. A raw copy that breaks off leaves what it wrote, and the
// decoder then judges the file; a compressed payload that fails to inflate is the item's failure.
Status Extract(const Show& show, const std::filesystem::path& file, const PayloadRef& payload) {
  Status status = ExtractPayload(show, file, payload);
  if (!status && payload.compressed) return status;
  return {};
}

}  // namespace

bool IsClipExtension(std::string_view ext) {
  return std::any_of(kClipExtensions.begin(), kClipExtensions.end(), [&](std::string_view clip) {
    return clip.size() == ext.size() &&
           std::equal(clip.begin(), clip.end(), ext.begin(), [](char a, char b) {
             return a == std::toupper(static_cast<unsigned char>(b));
           });
  });
}

Bitmap32 WindowState::Take(ItemShown& shown) {
  NoTransition = false;
  if (shown.secondFrame) SecondImage.bitmap = std::move(*shown.secondFrame);
  if (shown.kind == ItemShown::Kind::Clip) return std::move(shown.frame);
  if (shown.kind == ItemShown::Kind::Picture) {
    ShownPicture = shown.index;
    CurrentItem = shown.index;
    UsePrimary = !shown.second;
  }
  // The frame becomes the screen's picture; the one it replaces is the next frame's buffer.
  ImageTarget& target = shown.second ? SecondImage : Image32;
  std::swap(target.bitmap, shown.frame);
  return std::move(shown.frame);
}

ItemRenderer::ItemRenderer(Show& show, const WindowState& window, TransitionEngine& engine, FontEngine& fonts,
                           const PictureCodecs& codecs, Desktop* desktop)
    : show_(show), window_(window), engine_(engine), fonts_(fonts), codecs_(codecs), desktop_(desktop),
      prefetch_(codecs) {}

std::optional<ItemShown> ItemRenderer::LoadImage(int32_t index, bool desktopStart) {
  // The one place where an item's failure ends: no message, and the show goes on. Whatever failed
  // (extraction, an extension no decoder takes, a damaged picture, lack of memory), the screen
  // keeps what it shows, NoTransition keeps its value, the temporary file stays and a picture
  // that did not decode leaves its slot unloaded, to be tried again next time.
  try {
    std::optional<ItemShown> shown;
    Status ignored = ShowItem(index, desktopStart, shown);
    (void)ignored;
    return shown;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Status ItemRenderer::ShowItem(int32_t index, bool desktopStart, std::optional<ItemShown>& shown) {
  if (index < 0 || index >= static_cast<int32_t>(show_.Items.size())) return {};
  overlayPanel_.reset();
  if (show_.Header.RenewBackground) RenewBackground(show_);

  PrepareFrame(window_.clientSize);
  if (desktopStart) CopyDesktop(frame_);

  const ItemRecord& item = show_.Items[index];
  const int32_t mode = ItemSizeMode(item.SizeMode, show_.Header.Stretch);
  GB_TRY(CheckExtension(item.Ext));
  const std::filesystem::path file = show_.TempFile("SSIMG", item.Ext);
  // A picture decoded ahead needs no file; should that decode not serve, LoadPicture extracts it.
  if (!show_.MemImages[index].Loaded && !prefetch_.Holds(index)) {
    GB_TRY(Extract(show_, file, ItemPayload(show_.Header, item)));
  }

  ItemShown result;
  result.index = index;
  if (IsClipExtension(item.Ext)) {
    // The clip plays over this frame once the driver has started it; its file stays for the player.
    result.kind = ItemShown::Kind::Clip;
    result.mode = mode;
    result.file = file;
    result.frame = std::move(frame_);
    shown = std::move(result);
    return {};
  }
  if (desktopStart) {
    result.kind = ItemShown::Kind::Desktop;
  } else {
    GB_TRY(ComposeItem(index, mode, result));
  }
  // The window keeps showing the old picture until the transition (or the plain copy) paints this.
  result.frame = std::move(frame_);
  Present(result);
  RemoveTempFile(file);
  shown = std::move(result);
  return {};
}

// The item's frame, for the screen whose turn it is; the run's first frame on two screens is
// composed for the second screen too, at that screen's size.
Status ItemRenderer::ComposeItem(int32_t index, int32_t mode, ItemShown& shown) {
  const Size size = window_.clientSize;
  shown.second = NextTargetIsSecond();
  if (window_.NoTransition && window_.MultiMonitor && !shown.second) {
    PrepareFrame(SecondScreenSize());
    GB_TRY(ComposePicture(index, mode));
    shown.secondFrame = frame_;
    PrepareFrame(size);
  }
  if (shown.second) PrepareFrame(SecondScreenSize());
  return ComposePicture(index, mode);
}

void ItemRenderer::Recycle(Bitmap32 buffer) {
  if (frame_.empty()) frame_ = std::move(buffer);
}

// frame_ at size with the background: the show's own for the main window, one painted at the
// second monitor's size for that.
void ItemRenderer::PrepareFrame(Size size) {
  if (frame_.size() != size) frame_.SetSize(size.width, size.height);
  if (show_.BackgroundBitmap.size() == size || show_.BackgroundBitmap.empty()) {
    if (show_.BackgroundBitmap.size() != size) frame_.Fill(0);
    CopyAll(frame_, show_.BackgroundBitmap);
    return;
  }
  PaintBackground(show_, frame_);
}

Size ItemRenderer::SecondScreenSize() const {
  return window_.SecondImage.canvas ? window_.SecondImage.canvas->size() : window_.clientSize;
}

bool ItemRenderer::NextTargetIsSecond() const { return window_.MultiMonitor && window_.UsePrimary; }

Status ItemRenderer::LoadSlot(int32_t index, int32_t mode, const std::filesystem::path& file) {
  const ItemRecord& item = show_.Items[index];
  std::vector<uint8_t> bytes;
  GB_TRY_ASSIGN(bytes, ReadFileBytes(file));
  const DecodeOptions options = ItemDecodeOptions(show_.DecodeLimits(), mode, frame_.size());
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, DecodeItemPicture(codecs_, item.Ext, bytes, options, item.Filter));
  std::optional<Bitmap32> mask;
  if (item.MaskIndex >= 0) LoadMask(item.MaskIndex, mask.emplace());
  show_.MemImages.Store(index, std::move(picture), std::move(mask));
  return {};
}

// Fills item index's cache slot: from its decode started ahead when that was made for this frame
// and succeeded, else by decoding the item's file now.
Status ItemRenderer::LoadPicture(int32_t index, int32_t mode) {
  const ItemRecord& item = show_.Items[index];
  const std::filesystem::path file = show_.TempFile("SSIMG", item.Ext);
  std::optional<Result<ItemPicture>> ahead = prefetch_.Take(index, frame_.size());
  if (!ahead) return LoadSlot(index, mode, file);
  if (*ahead) {
    ItemPicture& ready = ahead->value();
    show_.MemImages.Store(index, std::move(ready.picture), std::move(ready.mask));
    return {};
  }
  // The decode ahead did not serve (a failure, or another frame size): the item is loaded as it
  // would have been without it, and fails, if it does, in the same way.
  GB_TRY(Extract(show_, file, ItemPayload(show_.Header, item)));
  return LoadSlot(index, mode, file);
}

void ItemRenderer::PrefetchItem(int32_t index) {
  // The one place where a look-ahead's failure ends: the item is then loaded at its turn.
  try {
    Status ignored = StartPrefetch(index);
    (void)ignored;
  } catch (const std::exception&) {
    prefetch_.Drop();
  }
}

Status ItemRenderer::StartPrefetch(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(show_.Items.size())) return {};
  const ItemRecord& item = show_.Items[index];
  if (show_.MemImages[index].Loaded || IsClipExtension(item.Ext)) return {};
  const Size frame = NextFrameSize();
  if (prefetch_.Holds(index, frame)) return {};
  PrefetchRequest request;
  request.index = index;
  request.frame = frame;
  request.ext = item.Ext;
  std::vector<uint8_t> data;
  GB_TRY_ASSIGN(data, ExtractBytes("SSNEXT", item.Ext, ItemPayload(show_.Header, item)));
  request.data = std::move(data);
  const int32_t mode = ItemSizeMode(item.SizeMode, show_.Header.Stretch);
  request.options = ItemDecodeOptions(show_.DecodeLimits(), mode, frame);
  request.filter = item.Filter;
  if (item.MaskIndex >= 0) {
    request.maskFormat = -1;  // no such mask: it decodes to nothing, as LoadMask's does
    request.maskLimits = show_.DecodeLimits();
    if (item.MaskIndex < static_cast<int32_t>(show_.Masks.size())) {
      const MaskRecord& record = show_.Masks[item.MaskIndex];
      request.maskFormat = record.Format;
      Result<std::vector<uint8_t>> mask =
          ExtractBytes("SSNEXTMASK", MaskExtension(record.Format), MaskPayload(show_.Header, record));
      if (mask) request.maskData = std::move(mask).value();
    }
  }
  prefetch_.Start(std::move(request));
  return {};
}

// A payload's bytes, through a temporary file of their own that is gone again when this returns.
Result<std::vector<uint8_t>> ItemRenderer::ExtractBytes(std::string_view prefix, std::string_view ext,
                                                        const PayloadRef& payload) {
  GB_TRY(CheckExtension(ext));
  const std::filesystem::path file = show_.TempFile(prefix, ext);
  Status extracted = Extract(show_, file, payload);
  Result<std::vector<uint8_t>> bytes = extracted ? ReadFileBytes(file) : Result<std::vector<uint8_t>>(extracted.error());
  RemoveTempFile(file);
  return bytes;
}

// The size of the frame the next picture is composed at: the screen it goes to.
Size ItemRenderer::NextFrameSize() const { return NextTargetIsSecond() ? SecondScreenSize() : window_.clientSize; }

Status ItemRenderer::ComposePicture(int32_t index, int32_t mode) {
  if (!show_.MemImages[index].Loaded) GB_TRY(LoadPicture(index, mode));
  const Size pictureSize = show_.MemImages.Use(index).Bitmap.size();
  DrawPicture(index, DestinationRect(mode, frame_.size(), pictureSize));
  GB_TRY(DrawItemCaption(frame_, index));
  return DrawOverlay(frame_, false);
}

void ItemRenderer::DrawPicture(int32_t index, Rect dest) {
  const MemImage& slot = show_.MemImages[index];
  const Bitmap32* mask = slot.Mask ? &*slot.Mask : nullptr;
  const Size size{dest.width(), dest.height()};
  if (size.width <= 0 || size.height <= 0) return;
  const bool resamples = size != slot.Bitmap.size();
  const bool fitsFrame = int64_t{size.width} * size.height <= int64_t{frame_.width()} * frame_.height();
  if ((resamples || mask) && fitsFrame) {
    // Scaling and masking are done once per destination size and kept with the picture; a later
    // showing only blends the result. (Larger destinations, a cropped natural-size picture, are
    // drawn directly: keeping them would cost more memory than their drawing costs time.)
    if (!slot.Scaled || slot.Scaled->size != size) {
      show_.MemImages.StoreScaled(index, {size, PrepareItem(slot.Bitmap, size, mask)});
    }
    const Bitmap32& ready = slot.Scaled->pixels;
    if (mask) BlendPixels(frame_, {dest.left, dest.top}, ready);
    else CopyRect(frame_, {dest.left, dest.top}, ready, ready.bounds());
    return;
  }
  DrawItem(slot.Bitmap, frame_, dest, mask);
}

void ItemRenderer::Present(ItemShown& shown) {
  if (window_.NoTransition) return CopyAtOnce(shown);
  Screen* canvas = shown.second ? window_.SecondImage.canvas : window_.Image32.canvas;
  if (!canvas) return;
  const int32_t effect = RandomEffect(show_.Strings.Effect);
  const int32_t steps = TransitionStepCount(show_.Header.EffectSpeed, shown.frame.width());
  shown.effect = effect;
  shown.steps = effect == 0 ? 0 : steps;
  engine_.StartTransition(*canvas, shown.frame, effect, kShowFrameInterval, steps, false, restartTimer_);
}

// The run's first frame, without a transition, on every screen.
void ItemRenderer::CopyAtOnce(ItemShown& shown) {
  const Bitmap32& frame = shown.frame;
  if (window_.Image32.canvas) CopyFrame(*window_.Image32.canvas, frame, frame.width(), frame.height());
  if (!window_.MultiMonitor || !window_.SecondImage.canvas) return;
  // The second screen's own composition when there is one (a picture), else the same frame (the
  // desktop start) where the second screen's picture is not of its size.
  Screen& second = *window_.SecondImage.canvas;
  if (!shown.secondFrame && window_.SecondImage.bitmap.size() != second.size()) shown.secondFrame = frame;
  const Bitmap32& onSecond = shown.secondFrame ? *shown.secondFrame : window_.SecondImage.bitmap;
  CopyFrame(second, onSecond, onSecond.width(), onSecond.height());
}

void ItemRenderer::LoadMask(int32_t maskIndex, Bitmap32& target) {
  // A mask that cannot be had is swallowed here: the target stays empty, and an item drawn
  // through an empty mask is invisible, every time it is shown.
  Result<Bitmap32> mask = DecodeMask(maskIndex);
  target = mask ? std::move(mask).value() : Bitmap32{};
}

Result<Bitmap32> ItemRenderer::DecodeMask(int32_t maskIndex) {
  if (maskIndex < 0 || maskIndex >= static_cast<int32_t>(show_.Masks.size())) return Fail("no such mask");
  const MaskRecord& record = show_.Masks[maskIndex];
  std::vector<uint8_t> bytes;
  GB_TRY_ASSIGN(bytes, ExtractBytes("SSMASK", MaskExtension(record.Format), MaskPayload(show_.Header, record)));
  return DecodeMaskPicture(codecs_, record.Format, bytes, show_.DecodeLimits());
}

void ItemRenderer::CopyDesktop(BitmapView canvas) {
  if (!desktop_) return;
  std::optional<Bitmap32> shot = desktop_->Snapshot(window_.screenSize);
  if (shot) CopyRect(canvas, {0, 0}, *shot, shot->bounds());
}

Status ItemRenderer::DrawItemCaption(BitmapView frame, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(show_.Items.size())) return {};
  // Placed on the screen the frame is for: the main one, or the second monitor's.
  Result<Rect> box = gb::DrawItemCaption(frame, fonts_, frame.size(), show_.Items[index]);
  if (!box) return box.error();
  return {};
}

Status ItemRenderer::DrawOverlay(BitmapView frame, bool makePanel) {
  Result<Rect> box = gb::DrawOverlay(frame, fonts_, frame.size(), show_.Header, show_.Strings);
  if (!box) return box.error();
  if (makePanel) {
    OverlayPanel panel{*box, Bitmap32(box->width(), box->height())};
    CopyRect(panel.image, {0, 0}, frame, *box);
    overlayPanel_ = std::move(panel);
  }
  return {};
}

}  // namespace gb
