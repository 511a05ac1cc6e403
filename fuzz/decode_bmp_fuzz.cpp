// libFuzzer target for our BMP/DIB/RLE decoder, in both alpha modes. Findings go to
// tests/corpus/codecs/bmp/, which the decoder tests replay.
#include <cstddef>
#include <cstdint>

#include "codec/picture_codecs.h"

namespace {
const gb::PictureCodecs kCodecs = gb::MakeSystemPictureCodecs();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gb::Bytes bytes(data, size);
  // A lower pixel limit keeps each run fast; the size checks themselves are still exercised.
  for (gb::BmpAlpha alpha : {gb::BmpAlpha::kDeclaredOnly, gb::BmpAlpha::kFourthByte}) {
    (void)gb::DecodeBmp(bytes, kCodecs, {.bmpAlpha = alpha, .maxPixels = 1 << 22});
  }
  return 0;
}
