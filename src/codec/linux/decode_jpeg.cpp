// JPEG through libjpeg-turbo, decoded straight into the bitmap's rows as BGRA (grey and YCbCr
// alike); CMYK and YCCK files are converted from CMYK rows.
//
// libjpeg reports errors by calling error_exit, which must not return; ours jumps back with
// longjmp to the setjmp of the function that called into the library. Only plain data lives in
// those functions' frames, so the jump skips no destructor. A file that ends early is an error
// (libjpeg itself would only warn and fill the rest with grey); other recoverable warnings, common
// in camera files, are ignored.
//
// Memory: a progressive file keeps every coefficient of the whole picture (2 bytes per sample,
// however small the file), which is counted with the pixels from the header and also handed to
// libjpeg as its memory limit, so nothing the header hides gets past it either.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "codec/decode_limits.h"
#include "codec/orientation.h"
#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands callbacks a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnError(cinfo);
}

void Silent(j_common_ptr) {}

// One decompression: the library state and our error manager, destroyed on every path.
class JpegReader {
 public:
  JpegReader() {
    std::memset(&cinfo_, 0, sizeof cinfo_);
    std::memset(&errors_, 0, sizeof errors_);
    cinfo_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = OnError;
    errors_.manager.emit_message = OnMessage;
    errors_.manager.output_message = Silent;
  }
  ~JpegReader() { jpeg_destroy_decompress(&cinfo_); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  // Reads the header and the orientation, and chooses the output colour space and scale (atLeast
  // is the size wanted after turning). False on error (see Failure).
  bool Start(Bytes data, Size atLeast) {
    if (setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&cinfo_);
    jpeg_mem_src(&cinfo_, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo_, TRUE);
    for (jpeg_saved_marker_ptr m = cinfo_.marker_list; m != nullptr; m = m->next) {
      if (m->marker == JPEG_APP0 + 1 && HasSignature(Bytes(m->data, m->data_length), 0, std::string_view("Exif\0\0", 6))) {
        orientation_ = ExifOrientation(Bytes(m->data, m->data_length));
        break;
      }
    }
    if (SwapsSides(orientation_)) std::swap(atLeast.width, atLeast.height);
    cinfo_.out_color_space = IsCmyk() ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo_.scale_denom = ReductionFor(atLeast);
    jpeg_calc_output_dimensions(&cinfo_);
    return true;
  }

  int orientation() const { return orientation_; }

  // Bytes of the whole-picture coefficient buffer a progressive (or multi-scan) file needs; 0 for a
  // baseline file, which is decoded a row of blocks at a time.
  int64_t CoefficientBytes() {
    if (!jpeg_has_multiple_scans(&cinfo_)) return 0;
    int64_t bytes = 0;
    for (int i = 0; i < cinfo_.num_components; ++i) {
      const jpeg_component_info& c = cinfo_.comp_info[i];
      bytes += int64_t{c.width_in_blocks + c.h_samp_factor} * (c.height_in_blocks + c.v_samp_factor) * DCTSIZE2 *
               static_cast<int64_t>(sizeof(JCOEF));
    }
    return bytes;
  }

  // libjpeg's own allocations stop at this many bytes (it has no backing store to spill to, so a
  // request beyond it is an error).
  void LimitMemory(int64_t bytes) { cinfo_.mem->max_memory_to_use = static_cast<long>(std::max<int64_t>(bytes, 1)); }

  bool IsCmyk() const { return cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK; }
  int64_t width() const { return cinfo_.output_width; }
  int64_t height() const { return cinfo_.output_height; }

  // Decodes every row into out (of width() x height()); cmykRow holds 4 * width() bytes for a
  // CMYK file. False on error.
  bool ReadRows(BitmapView out, uint8_t* cmykRow) {
    if (setjmp(errors_.jump)) return false;
    jpeg_start_decompress(&cinfo_);
    while (cinfo_.output_scanline < cinfo_.output_height) {
      const int32_t y = static_cast<int32_t>(cinfo_.output_scanline);
      if (cmykRow != nullptr) {
        JSAMPROW row = cmykRow;
        jpeg_read_scanlines(&cinfo_, &row, 1);
        CmykToBgra(cmykRow, out.Row(y), out.width);
      } else {
        JSAMPROW rows[4];
        const int32_t n = std::min<int32_t>({4, cinfo_.rec_outbuf_height, out.height - y});
        for (int32_t i = 0; i < n; ++i) rows[i] = reinterpret_cast<JSAMPROW>(out.Row(y + i));
        jpeg_read_scanlines(&cinfo_, rows, static_cast<JDIMENSION>(n));
      }
    }
    jpeg_finish_decompress(&cinfo_);
    return true;
  }

  // The largest of 1/8, 1/4, 1/2 that keeps both sides (rounded up, as libjpeg does) at least
  // atLeast; 1 when none does or no reduction is asked for.
  unsigned ReductionFor(Size atLeast) const {
    if (atLeast.width <= 0 || atLeast.height <= 0) return 1;
    for (unsigned denominator : {8u, 4u, 2u}) {
      if ((cinfo_.image_width + denominator - 1) / denominator >= static_cast<unsigned>(atLeast.width) &&
          (cinfo_.image_height + denominator - 1) / denominator >= static_cast<unsigned>(atLeast.height)) {
        return denominator;
      }
    }
    return 1;
  }

  Error Failure() const { return Fail(std::string("damaged JPEG file: ") + errors_.message); }

 private:
  // Adobe files store CMYK inverted (0 = full ink); others store ink amounts.
  // R = (255 - C)(255 - K) / 255, and likewise for G (M) and B (Y).
  void CmykToBgra(const uint8_t* cmyk, Pixel* dst, int32_t width) const {
    const bool inverted = cinfo_.saw_Adobe_marker;
    for (int32_t x = 0; x < width; ++x, cmyk += 4) {
      uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
      dst[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }

  jpeg_decompress_struct cinfo_;
  JpegErrors errors_;
  int orientation_ = kOrientationNormal;
};

}  // namespace

Result<Bitmap32> DecodeJpeg(Bytes data, const DecodeOptions& options) {
  JpegReader reader;
  if (!reader.Start(data, options.atLeast)) return reader.Failure();
  GB_TRY(CheckPictureSize("JPEG", reader.width(), reader.height(), options));
  const int64_t pixelBytes = reader.width() * reader.height() * 4;
  const int64_t turnedBytes = SwapsSides(reader.orientation()) ? pixelBytes : 0;
  GB_TRY(CheckPictureMemory("JPEG", reader.width(), reader.height(), turnedBytes + reader.CoefficientBytes(), options));
  reader.LimitMemory(options.maxBytes - pixelBytes - turnedBytes);
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(reader.width()), static_cast<int32_t>(reader.height())));
  std::vector<uint8_t> cmykRow(reader.IsCmyk() ? static_cast<size_t>(reader.width()) * 4 : 0);
  if (!reader.ReadRows(picture, cmykRow.empty() ? nullptr : cmykRow.data())) return reader.Failure();
  return ApplyOrientation(std::move(picture), reader.orientation());
}

}  // namespace gb
