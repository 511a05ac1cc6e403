// libFuzzer target for our icon decoder (directory, BMP and PNG entries). Findings go to
// tests/corpus/codecs/ico/, which the decoder tests replay.
#include <cstddef>
#include <cstdint>

#include "codec/picture_codecs.h"

namespace {
const gb::PictureCodecs kCodecs = gb::MakeSystemPictureCodecs();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)gb::DecodeIco(gb::Bytes(data, size), kCodecs, {.maxPixels = 1 << 22});
  return 0;
}
