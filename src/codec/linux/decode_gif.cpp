// GIF through giflib, record by record up to the first image only (an animation shows its first
// frame; later frames are never decompressed). The picture has the logical screen's size; the frame
// sits at its offset and the screen around it, like the transparent colour, is transparent black.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/decode_limits.h"
#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

struct MemoryInput {
  Bytes data;
  size_t position = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), input->data.size() - input->position);
  if (n == 0) return 0;  // an empty file has no data pointer to copy from
  std::memcpy(buffer, input->data.data() + input->position, n);
  input->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// giflib can fail with error code 0, for which it has no text.
Error GifError(int code) {
  const char* text = GifErrorString(code);
  return Fail(std::string("damaged GIF file: ") + (text != nullptr ? text : "unknown error " + std::to_string(code)));
}

// Skips extension records until the first image; returns the transparent colour index of the
// last graphic control block seen (NO_TRANSPARENT_COLOR without one).
Result<int> SeekFirstImage(GifFileType* gif) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GifError(gif->Error);
    if (type == IMAGE_DESC_RECORD_TYPE) return transparent;
    if (type == TERMINATE_RECORD_TYPE) return Fail("GIF file holds no image");
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return GifError(gif->Error);
    GraphicsControlBlock control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
        DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
      transparent = control.TransparentColor;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return GifError(gif->Error);
    }
  }
}

// The frame's colours as pixels; the transparent index and indices the table lacks are
// transparent black and opaque black.
Result<std::array<Pixel, 256>> FramePalette(const GifFileType* gif, int transparent) {
  const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr) return Fail("GIF image has no colour table");
  std::array<Pixel, 256> palette;
  palette.fill(0xFF000000u);
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
    const GifColorType c = map->Colors[i];
    palette[i] = 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
  }
  if (transparent >= 0 && transparent < 256) palette[transparent] = 0;
  return palette;
}

// Frame row order: interlaced files send rows 0, 8, 16... then 4, 12... then 2, 6... then 1, 3...
std::vector<int32_t> RowOrder(int32_t height, bool interlaced) {
  std::vector<int32_t> order;
  order.reserve(height);
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static constexpr int32_t kStart[4] = {0, 4, 2, 1};
  static constexpr int32_t kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

Result<Bitmap32> DecodeGif(Bytes data, const DecodeOptions& options) {
  MemoryInput input{data};
  int error = 0;
  GifFile gif(DGifOpen(&input, ReadMemory, &error));
  if (!gif) return GifError(error);

  int transparent = 0;
  GB_TRY_ASSIGN(transparent, SeekFirstImage(gif.get()));
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return GifError(gif->Error);
  const GifImageDesc frame = gif->Image;
  GB_TRY(CheckPictureSize("GIF frame", frame.Width, frame.Height, options));

  // A file that gives no screen size takes the frame's extent.
  const int64_t width = gif->SWidth > 0 ? gif->SWidth : int64_t{frame.Left} + frame.Width;
  const int64_t height = gif->SHeight > 0 ? gif->SHeight : int64_t{frame.Top} + frame.Height;
  GB_TRY(CheckPicture("GIF", width, height, 0, options));
  std::array<Pixel, 256> palette;
  GB_TRY_ASSIGN(palette, FramePalette(gif.get(), transparent));
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(width), static_cast<int32_t>(height)));

  std::vector<GifPixelType> line(frame.Width);
  const int32_t visible = std::clamp<int32_t>(picture.width() - frame.Left, 0, frame.Width);
  for (int32_t row : RowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return GifError(gif->Error);
    const int32_t y = frame.Top + row;
    if (y >= picture.height() || visible == 0) continue;
    Pixel* out = picture.Row(y) + frame.Left;
    for (int32_t x = 0; x < visible; ++x) out[x] = palette[line[x]];
  }
  return picture;
}

}  // namespace gb
