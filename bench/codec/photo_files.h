// Photograph-like pictures encoded in memory as JPEG, WebP, HEIC and AVIF, for the benchmarks that
// time decoding and showing them: gradients, texture and noise, so that each compresses about as a
// photograph does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <webp/encode.h>

#include "raster/bitmap32.h"

namespace gb::bench {

inline Bitmap32 PhotoLike(int32_t width, int32_t height) {
  Bitmap32 b(width, height);
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> noise(-14, 14);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int texture = ((x / 7 + y / 5) % 9) * 6 + ((x * y) >> 9) % 23;
      auto channel = [&](int base) { return static_cast<uint32_t>(std::clamp(base + texture + noise(rng), 0, 255)); };
      b.At(x, y) = 0xFF000000u | channel(x * 200 / width) << 16 | channel(y * 180 / height + 20) << 8 |
                   channel(((x + y) * 150) / (width + height) + 40);
    }
  }
  return b;
}

// Baseline JPEG with libjpeg's defaults (4:2:0), as cameras write.
inline std::vector<uint8_t> EncodeJpeg(const Bitmap32& picture, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);  // the benchmark's own input: errors cannot happen
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width());
  cinfo.image_height = static_cast<JDIMENSION>(picture.height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<Pixel*>(picture.Row(static_cast<int32_t>(cinfo.next_scanline))));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> file(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return file;
}

// WebP at the quality cameras and phones export with.
inline std::vector<uint8_t> EncodeWebp(const Bitmap32& picture, float quality) {
  uint8_t* output = nullptr;
  const size_t size = WebPEncodeBGRA(reinterpret_cast<const uint8_t*>(picture.data()), picture.width(), picture.height(),
                                     picture.width() * 4, quality, &output);
  std::vector<uint8_t> file(output, output + size);
  WebPFree(output);
  return file;
}

inline heif_error AppendTo(heif_context*, const void* data, size_t size, void* userdata) {
  auto* file = static_cast<std::vector<uint8_t>*>(userdata);
  file->insert(file->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// HEIC (HEVC) or AVIF (AV1) through libheif's encoders, 4:2:0 as phones write. Empty when this
// libheif has no encoder for the format.
inline std::vector<uint8_t> EncodeHeif(const Bitmap32& picture, heif_compression_format format, int quality) {
  std::vector<uint8_t> file;
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  if (heif_context_get_encoder_for_format(context, format, &encoder).code == heif_error_Ok &&
      heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code ==
          heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8).code == heif_error_Ok) {
    int stride = 0;
    uint8_t* rgb = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int32_t y = 0; y < picture.height(); ++y) {
      uint8_t* out = rgb + static_cast<ptrdiff_t>(y) * stride;
      for (int32_t x = 0; x < picture.width(); ++x) {
        const Pixel p = picture.At(x, y);
        *out++ = static_cast<uint8_t>(p >> 16), *out++ = static_cast<uint8_t>(p >> 8), *out++ = static_cast<uint8_t>(p);
      }
    }
    heif_encoder_set_lossy_quality(encoder, quality);
    heif_encoder_set_parameter_string(encoder, "chroma", "420");
    // Encoding speed only matters to the benchmark's set-up time.
    heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
    heif_encoder_set_parameter_integer(encoder, "speed", 9);
    heif_writer writer{1, AppendTo};
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok) {
      heif_context_write(context, &writer, &file);
    }
  }
  if (image != nullptr) heif_image_release(image);
  if (encoder != nullptr) heif_encoder_release(encoder);
  heif_context_free(context);
  return file;
}

}  // namespace gb::bench
