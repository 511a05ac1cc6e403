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
// The decoders sit behind a PictureCodecs object: formats are registered by providers, each with its
// extensions, a test of a file's first bytes and a decode function. Our own provider (this folder)
// brings BMP/DIB/RLE, ICO and the metafile refusal; the system's provider brings the rest. The
// program's full set (MakeSystemPictureCodecs) is:
//   bmp dib rle            Windows bitmap (ours)
//   ico                    Windows icon: the largest image, BMP or PNG entry (ours)
//   jpg jpeg jpe jfif      JPEG
//   gif                    GIF, first frame
//   tif tiff fax           TIFF, first page
//   png                    PNG
//   webp                   WebP, first frame
//   heic heif hif avif     HEIF pictures (HEVC or AV1): the primary picture
//   emf                    enhanced metafile, drawn at its frame's size (96 dpi)
//   wmf                    Windows metafile, drawn at its placeable bounds' size (96 dpi)
//   (none)                 decided by the first bytes of the file
// Extensions are compared without regard to case, with or without the leading dot. Any extension no
// format claims is refused.
//
// Every decoder takes the whole file in memory; damaged, truncated and empty files give an error,
// never a crash. A picture wider or taller than kMaxPictureSide, or with more pixels or needing more
// memory than the limits in DecodeOptions, is refused before its pixels are allocated. A file whose
// extension's decoder refuses it is tried by its content before it counts as damaged.
//
// Photographs stand the right way up: the orientation a JPEG's EXIF block or a TIFF's orientation
// tag records is applied while decoding, so every later step sees the picture as it was taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "raster/bitmap32.h"

namespace gb {

// Largest width or height we decode. Keeps pixel coordinates and 16.16 fixed-point positions of
// every later drawing step inside 32-bit integers.
inline constexpr int32_t kMaxPictureSide = 32767;

// Memory one decode may use unless the caller says otherwise (the picture cache's default budget).
inline constexpr int64_t kDefaultPictureBudget = int64_t{512} << 20;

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
  // Memory one decode may use, in bytes: the decoded pixels, a turned copy for a photograph's
  // orientation, and the decoder's own working memory (a progressive JPEG's coefficients). Checked
  // from the header before anything large is allocated. The picture cache's budget by default.
  int64_t maxBytes = kDefaultPictureBudget;
  // 0 x 0: natural size. Otherwise a JPEG, still WebP, HEIC or AVIF larger than this on both axes
  // may come back reduced by 1/2, 1/4 or 1/8 (JPEG in the DCT domain: several times faster, smooth;
  // WebP scaled while decoding; HEIF averaged down after its full decode; a quarter of the memory per
  // halving) as long as both its sides stay at least this large; for a turned photograph the sides
  // are those after turning. For a picture that is drawn scaled down into an area of this size
  // anyway. Other formats always decode at natural size.
  Size atLeast = {};
  // 0 x 0: none. Otherwise a metafile is drawn at the smallest size of its own proportions that
  // covers this one, larger or smaller than its natural size, so placing it only ever scales it
  // down a little instead of enlarging a drawing as a bitmap. For the placements that always scale
  // a picture to the frame. (Without it, `atLeast` lets a metafile be drawn smaller, never larger.)
  Size drawToCover = {};
};

using Bytes = std::span<const uint8_t>;

class PictureCodecs;

// One picture format as a provider registers it.
struct PictureFormat {
  using Decoder = std::function<Result<Bitmap32>(Bytes data, const DecodeOptions& options, const PictureCodecs& codecs)>;
  using Sniffer = std::function<bool(Bytes data)>;

  std::vector<std::string> extensions;  // lower case, without the dot
  // True when a file's first bytes say it is of this format (for names without extension). May be
  // empty: the format is then only chosen by extension.
  Sniffer sniff;
  // Decodes a whole file. `codecs` is the set it was chosen from, for containers that hold a file of
  // another format (a BMP or icon image that is a PNG).
  Decoder decode;
};

// True when data holds `signature` at `offset`.
bool HasSignature(Bytes data, size_t offset, std::string_view signature);

// The decoders by format. Registration order matters twice: a later format that claims an
// extension takes it over (so a provider can replace what another registered; a format left with
// none of its extensions no longer sniffs), and sniffing asks the formats in the order they were
// added, the first that recognises the bytes decoding them.
// Immutable once built, so one set may serve several threads.
class PictureCodecs {
 public:
  void Add(PictureFormat format);

  // True when some format claims the extension (case-insensitive, dot optional; the empty extension
  // counts, it is sniffed).
  bool IsPictureExtension(std::string_view extension) const;
  // Decodes a picture held in memory, choosing the decoder by extension ("jpg", ".JPG", "" for none).
  // When that decoder refuses the bytes and they start like another format (a PNG named .jpg, as
  // renamed downloads are), that format decodes them; otherwise the first decoder's error stands.
  Result<Bitmap32> Decode(std::string_view extension, Bytes data, const DecodeOptions& options = {}) const;
  // Decides the format by the first bytes, then decodes.
  Result<Bitmap32> DecodeSniffed(Bytes data, const DecodeOptions& options = {}) const;
  // The first extension of the format the first bytes say ("png"), or "" when none recognises them.
  std::string SniffExtension(Bytes data) const;
  // Reads and decodes a picture file, choosing the decoder by the file name's extension (a name
  // without one is decided by its first bytes). Errors name the file.
  Result<Bitmap32> Load(const std::filesystem::path& path, const DecodeOptions& options = {}) const;

 private:
  const PictureFormat* Find(std::string_view extension) const;
  const PictureFormat* Sniff(Bytes data) const;

  std::vector<PictureFormat> formats_;
};

// Our own decoders, for callers that know the format (and for fuzzing). A BMP or icon image that
// holds a PNG or JPEG file is handed to `codecs`.
Result<Bitmap32> DecodeBmp(Bytes data, const PictureCodecs& codecs, const DecodeOptions& options = {});
Result<Bitmap32> DecodeIco(Bytes data, const PictureCodecs& codecs, const DecodeOptions& options = {});
Result<Bitmap32> DecodeMetafile(Bytes data, const DecodeOptions& options = {});

// Our own provider: BMP/DIB/RLE and ICO.
void AddOwnCodecs(PictureCodecs& codecs);
// wmf and emf (two formats), recognised so that they fail with a clear text rather than as unknown.
// A system provider that can draw one of them registers its own after this.
void AddMetafileRefusal(PictureCodecs& codecs);

// The system's provider (one per platform, chosen by the build): its formats added to `codecs`.
void AddLibraryCodecs(PictureCodecs& codecs);

// The formats a system's provider decodes, with the same extensions and signatures on every
// system; the provider gives the decoder of each (one left empty leaves its format out).
struct SystemFormatDecoders {
  PictureFormat::Decoder jpeg, gif, png, tiff, webp, heif, emf, wmf;
};
void AddSystemFormats(PictureCodecs& codecs, const SystemFormatDecoders& decoders);
// The program's full set: our own formats, the system's, the metafile refusal where the system has
// no metafile decoder. Inline, so each program's own call names the provider its build links.
inline PictureCodecs MakeSystemPictureCodecs() {
  PictureCodecs codecs;
  AddOwnCodecs(codecs);
  AddMetafileRefusal(codecs);  // what the system's provider draws takes it over
  AddLibraryCodecs(codecs);
  return codecs;
}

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
// A PNG file of the view, compressed for speed rather than size (written by the system's provider).
Result<std::vector<uint8_t>> EncodePng(ConstBitmapView picture, PngAlpha alpha = PngAlpha::kDrop);
Status WritePng(const std::filesystem::path& path, ConstBitmapView picture, PngAlpha alpha = PngAlpha::kDrop);

// Whole-file helpers the codecs use; errors name the file.
Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path);
Status WriteFileBytes(const std::filesystem::path& path, Bytes bytes);

}  // namespace gb
