// Picture codecs: decoding picture files into 32-bit bitmaps by their extension, and writing BMP and
// PNG files.
//
// Pixels of a decoded picture are straight (not premultiplied) BGRA:
//  - an opaque picture (JPEG, a BMP without alpha, an opaque PNG...) has alpha 255 everywhere;
//  - transparency the file declares (PNG and TIFF alpha, the GIF transparent colour, icon masks, a
//    BMP whose bit fields declare alpha) becomes alpha below 255; a fully transparent pixel of a GIF,
//    icon or RLE bitmap is 0 (transparent black).
// So a decoded picture can be drawn in blend mode as it is (a background picture shows the gradient
// through its transparent parts). Where a picture is to be "drawn onto a black bitmap" first (the
// item cache, the wallpaper), FlattenOnBlack does exactly that.
//
// Extensions are compared without regard to case, with or without the leading dot:
//   bmp dib rle            Windows bitmap (our decoder)
//   ico                    Windows icon: the largest image, BMP or PNG entry (our decoder)
//   jpg jpeg jpe jfif      JPEG (libjpeg-turbo)
//   gif                    GIF, first frame (giflib)
//   tif tiff fax           TIFF, first page (libtiff)
//   png                    PNG (libpng)
//   wmf emf                metafiles: refused with "format not supported yet"
//   (none)                 decided by the first bytes of the file
// Any other extension is refused.
//
// Every decoder takes the whole file in memory; damaged or truncated files give an error, never a
// crash. A picture wider or taller than kMaxPictureSide, or with more pixels than the limit in
// DecodeOptions, is refused before its pixels are allocated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "raster/bitmap32.h"

namespace gb {

// Largest width or height we decode. Keeps pixel coordinates and 16.16 fixed-point positions of
// every later drawing step inside 32-bit integers.
inline constexpr int32_t kMaxPictureSide = 32767;

enum class BmpAlpha {
  // What an item or background picture needs: a 32-bit BMP is opaque unless its bit fields
  // declare an alpha channel (and an alpha channel that is 0 everywhere counts as opaque, as files
  // that merely reserve the fourth byte leave it).
  kDeclaredOnly,
  // What a mask needs: every pixel of a 32-bit BMP keeps its fourth byte (or its declared alpha
  // bits) as alpha, whatever it holds, all 0 included. Other bit depths stay opaque.
  kFourthByte,
};

struct DecodeOptions {
  BmpAlpha bmpAlpha = BmpAlpha::kDeclaredOnly;
  // Pictures with more pixels than this are refused before allocating (tests and fuzzers lower it).
  int64_t maxPixels = kMaxBitmapPixels;
  // 0 x 0: natural size. Otherwise a JPEG larger than this on both axes may come back reduced by
  // 1/2, 1/4 or 1/8 (in the DCT domain: several times faster, smooth, a quarter of the memory per
  // halving) as long as both its sides stay at least this large. For a picture that is drawn
  // scaled down into an area of this size anyway. Other formats always decode at natural size.
  Size atLeast = {};
};

using Bytes = std::span<const uint8_t>;

// Decodes a picture held in memory, choosing the decoder by extension ("jpg", ".JPG", "" for none).
Result<Bitmap32> DecodePicture(std::string_view extension, Bytes data, const DecodeOptions& options = {});

// Reads and decodes a picture file, choosing the decoder by the file name's extension (a name
// without one is decided by its first bytes).
Result<Bitmap32> LoadPicture(const std::filesystem::path& path, const DecodeOptions& options = {});

// True when some decoder is registered for the extension (case-insensitive, dot optional; the empty
// extension counts, it is sniffed). wmf and emf count although they fail for now.
bool IsPictureExtension(std::string_view extension);

// The decoders, one per format, for callers that know the format (and for fuzzing).
Result<Bitmap32> DecodeBmp(Bytes data, const DecodeOptions& options = {});
Result<Bitmap32> DecodeIco(Bytes data, const DecodeOptions& options = {});
Result<Bitmap32> DecodeJpeg(Bytes data, const DecodeOptions& options = {});
Result<Bitmap32> DecodeGif(Bytes data, const DecodeOptions& options = {});
Result<Bitmap32> DecodeTiff(Bytes data, const DecodeOptions& options = {});
Result<Bitmap32> DecodePng(Bytes data, const DecodeOptions& options = {});
Result<Bitmap32> DecodeMetafile(Bytes data, const DecodeOptions& options = {});
// Decides the format by the first bytes, then decodes.
Result<Bitmap32> DecodeSniffed(Bytes data, const DecodeOptions& options = {});

// Composites the picture over opaque black: colour := colour * alpha / 255, alpha := 255. This is
// "drawing the picture onto a new (all 0) bitmap": transparent parts come out black.
void FlattenOnBlack(BitmapView picture);

// A 24-bit bottom-up BMP file of the view's colours (alpha is dropped).
std::vector<uint8_t> EncodeBmp(ConstBitmapView picture);
Status WriteBmp(const std::filesystem::path& path, ConstBitmapView picture);

enum class PngAlpha {
  kDrop,  // an opaque RGB file: a screen or frame whose alpha bytes mean nothing
  kKeep,  // an RGBA file with the view's alpha (straight)
};
// A PNG file of the view, compressed for speed rather than size.
Result<std::vector<uint8_t>> EncodePng(ConstBitmapView picture, PngAlpha alpha = PngAlpha::kDrop);
Status WritePng(const std::filesystem::path& path, ConstBitmapView picture, PngAlpha alpha = PngAlpha::kDrop);

// Whole-file helpers the codecs use; errors name the file.
Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path);
Status WriteFileBytes(const std::filesystem::path& path, Bytes bytes);

}  // namespace gb
