// TIFF (tif, tiff, and fax files, which are TIFF class F) through libtiff's RGBA interface, which
// covers every photometric interpretation, bit depth and compression libtiff knows, fax codings
// included. First page only. libtiff reports through handlers: ours keep the first error text for
// the result and print nothing.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "codec/decode_limits.h"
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

}  // namespace

Result<Bitmap32> DecodeTiff(Bytes data, const DecodeOptions& options) {
  SilenceGlobalHandlers();
  TiffInput input{data, 0, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> openOptions(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(openOptions.get(), OnError, &input);
  TIFFOpenOptionsSetWarningHandlerExtR(openOptions.get(), OnWarning, &input);
  // "m": read through our procedures only, never a mapping of the caller's bytes.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "rm", &input, ReadProc, WriteProc, SeekProc,
                                                          CloseProc, SizeProc, nullptr, nullptr, openOptions.get()));
  if (!tif) return TiffError(input, "not a TIFF file");

  uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  GB_TRY(CheckPictureSize("TIFF", width, height, options));
  char reason[1024] = {};
  if (!TIFFRGBAImageOK(tif.get(), reason)) return Fail(std::string("unsupported TIFF file: ") + reason);

  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, picture.data(), ORIENTATION_TOPLEFT, 1)) {
    return TiffError(input, "cannot read the pixels");
  }
  ToStraightBgra(picture);
  return picture;
}

}  // namespace gb
