// TIFF (tif, tiff, and fax files, which are TIFF class F) through libtiff's RGBA interface, which
// covers every photometric interpretation, bit depth and compression libtiff knows, fax codings
// included. First page only. libtiff reports through handlers: ours keep the first error text for
// the result and print nothing.
//
// Floating-point samples (16, 32 or 64-bit; grey or RGB, with or without alpha), which the
// RGBA interface refuses, are read row by row or tile by tile here and mapped from the file's
// SMinSampleValue..SMaxSampleValue (0..1 when the file gives none) to 0..255.
//
// The orientation tag is applied like a photograph's EXIF orientation: the pixels are read as
// stored and then turned, so all eight values work (libtiff's own handling only flips).
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codec/decode_limits.h"
#include "codec/orientation.h"
#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

struct TiffInput {
  Bytes data;
  uint64_t position = 0;
  std::string error;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* in = static_cast<TiffInput*>(handle);
  if (size <= 0 || in->position >= in->data.size()) return 0;
  const size_t n = std::min<uint64_t>(static_cast<uint64_t>(size), in->data.size() - in->position);
  std::memcpy(buffer, in->data.data() + in->position, n);
  in->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* in = static_cast<TiffInput*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = in->position;
  if (whence == SEEK_END) base = in->data.size();
  // Offsets are unsigned; a "negative" one wraps, which lands far past the end and reads nothing.
  in->position = base + offset;
  return in->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<TiffInput*>(handle)->data.size(); }

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* in = static_cast<TiffInput*>(user);
  if (in->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    in->error = (module != nullptr ? std::string(module) + ": " : std::string()) + text;
  }
  return 1;  // handled: the global handler stays silent
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A few libtiff paths report through the process-wide handlers before a file handle exists.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

Error TiffError(const TiffInput& in, const char* fallback) {
  return Fail(std::string("damaged TIFF file: ") + (in.error.empty() ? fallback : in.error.c_str()));
}

// libtiff's RGBA output is 0xAABBGGRR with colours premultiplied by alpha; ours is 0xAARRGGBB with
// straight colours.  c = c' * 255 / a
void ToStraightBgra(Bitmap32& picture) {
  Pixel* p = picture.data();
  for (size_t i = 0, n = static_cast<size_t>(picture.width()) * picture.height(); i < n; ++i) {
    const uint32_t v = p[i];
    const uint32_t a = v >> 24;
    uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    if (a != 255 && a != 0) {
      r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
      g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
      b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
    }
    p[i] = a << 24 | r << 16 | g << 8 | b;
  }
}

// One float sample of `bits` bits at p (libtiff has already swapped the samples to our byte order).
double FloatSample(const uint8_t* p, int bits) {
  if (bits == 64) {
    double d;
    std::memcpy(&d, p, 8);
    return d;
  }
  if (bits == 32) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  // 16-bit half float: sign, 5 exponent bits, 10 mantissa bits.
  const uint32_t h = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
  const int exponent = static_cast<int>((h >> 10) & 0x1F);
  const double mantissa = h & 0x3FF;
  double v = exponent == 0 ? std::ldexp(mantissa, -24) : exponent == 31 ? 1e300 : std::ldexp(mantissa + 1024, exponent - 25);
  return (h & 0x8000) != 0 ? -v : v;
}

struct FloatLayout {
  int bits = 0;
  int samples = 0;        // per pixel
  bool grey = false;      // 1 or 2 samples: grey, grey and alpha
  bool alpha = false;
  double low = 0, high = 1;
};

uint8_t ToByte(double v, const FloatLayout& f) {
  if (!(v == v)) return 0;  // NaN
  const double t = (v - f.low) / (f.high - f.low);
  return static_cast<uint8_t>(std::clamp(t, 0.0, 1.0) * 255.0 + 0.5);
}

void FloatRowToBgra(const uint8_t* in, Pixel* out, int32_t count, const FloatLayout& f) {
  const size_t step = static_cast<size_t>(f.bits / 8);
  for (int32_t x = 0; x < count; ++x, in += step * f.samples) {
    uint32_t r, g, b, a = 255;
    if (f.grey) {
      r = g = b = ToByte(FloatSample(in, f.bits), f);
      if (f.alpha) a = ToByte(FloatSample(in + step, f.bits), f);
    } else {
      r = ToByte(FloatSample(in, f.bits), f);
      g = ToByte(FloatSample(in + step, f.bits), f);
      b = ToByte(FloatSample(in + 2 * step, f.bits), f);
      if (f.alpha) a = ToByte(FloatSample(in + 3 * step, f.bits), f);
    }
    out[x] = a << 24 | r << 16 | g << 8 | b;
  }
}

Result<FloatLayout> FloatLayoutOf(TIFF* tif) {
  uint16_t bits = 0, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, extra = 0;
  uint16_t* extraKinds = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
  FloatLayout f;
  f.bits = bits;
  f.samples = samples;
  f.grey = photometric == PHOTOMETRIC_MINISBLACK;
  const int colours = f.grey ? 1 : 3;
  f.alpha = samples > colours && extra > 0;
  if ((bits != 16 && bits != 32 && bits != 64) || planar != PLANARCONFIG_CONTIG || samples < colours ||
      (!f.grey && photometric != PHOTOMETRIC_RGB)) {
    return Fail("unsupported TIFF file: floating-point samples of this layout");
  }
  double low = 0, high = 0;
  if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &low) && TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &high) && high > low) {
    f.low = low;
    f.high = high;
  }
  return f;
}

Status ReadFloatPixels(TIFF* tif, const TiffInput& input, BitmapView out, const DecodeOptions& options) {
  FloatLayout f;
  GB_TRY_ASSIGN(f, FloatLayoutOf(tif));
  if (TIFFIsTiled(tif)) {
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0) return TiffError(input, "bad tile size");
    GB_TRY(CheckPictureMemory("TIFF", out.width, out.height, tileBytes, options));
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    const size_t rowBytes = static_cast<size_t>(tileWidth) * f.samples * (f.bits / 8);
    if (rowBytes * tileHeight > tile.size()) return TiffError(input, "bad tile size");
    for (uint32_t ty = 0; ty < static_cast<uint32_t>(out.height); ty += tileHeight) {
      for (uint32_t tx = 0; tx < static_cast<uint32_t>(out.width); tx += tileWidth) {
        if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return TiffError(input, "cannot read a tile");
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(tileWidth, out.width - tx));
        for (uint32_t y = 0; y < tileHeight && ty + y < static_cast<uint32_t>(out.height); ++y) {
          FloatRowToBgra(tile.data() + y * rowBytes, out.Row(static_cast<int32_t>(ty + y)) + tx, count, f);
        }
      }
    }
    return {};
  }
  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  if (lineBytes < static_cast<tmsize_t>(out.width) * f.samples * (f.bits / 8)) return TiffError(input, "bad row size");
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  for (int32_t y = 0; y < out.height; ++y) {
    if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) return TiffError(input, "cannot read a row");
    FloatRowToBgra(line.data(), out.Row(y), out.width, f);
  }
  return {};
}

bool HasFloatSamples(TIFF* tif) {
  uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  return format == SAMPLEFORMAT_IEEEFP;
}

}  // namespace

Result<Bitmap32> DecodeTiff(Bytes data, const DecodeOptions& options) {
  SilenceGlobalHandlers();
  TiffInput input{data, 0, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> openOptions(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(openOptions.get(), OnError, &input);
  TIFFOpenOptionsSetWarningHandlerExtR(openOptions.get(), OnWarning, &input);
  // No single buffer of libtiff's (a strip, a tile, a decoder's state) may outgrow the whole budget.
  // Its directory reading needs a little whatever the picture, so tiny test budgets get 1 MiB.
  TIFFOpenOptionsSetMaxSingleMemAlloc(openOptions.get(), static_cast<tmsize_t>(std::max<int64_t>(options.maxBytes, 1 << 20)));
  // "m": read through our procedures only, never a mapping of the caller's bytes.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "rm", &input, ReadProc, WriteProc, SeekProc,
                                                          CloseProc, SizeProc, nullptr, nullptr, openOptions.get()));
  if (!tif) return TiffError(input, "not a TIFF file");

  uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  if (orientation < 1 || orientation > 8) orientation = ORIENTATION_TOPLEFT;
  const int64_t pixelBytes = int64_t{width} * height * 4;
  GB_TRY(CheckPicture("TIFF", width, height, SwapsSides(orientation) ? pixelBytes : 0, options));
  const bool floating = HasFloatSamples(tif.get());
  char reason[1024] = {};
  if (!floating && !TIFFRGBAImageOK(tif.get(), reason)) return Fail(std::string("unsupported TIFF file: ") + reason);

  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  if (floating) {
    GB_TRY(ReadFloatPixels(tif.get(), input, picture, options));
  } else {
    // Rows as stored; the orientation is ours to apply.
    TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, picture.data(), ORIENTATION_TOPLEFT, 1)) {
      return TiffError(input, "cannot read the pixels");
    }
    ToStraightBgra(picture);
  }
  return ApplyOrientation(std::move(picture), orientation);
}

}  // namespace gb
