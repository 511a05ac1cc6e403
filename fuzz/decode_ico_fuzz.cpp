// libFuzzer target for our icon decoder (directory, BMP and PNG entries). Findings go to
// tests/corpus/codecs/ico/, which the decoder tests replay.
#include <cstddef>
#include <cstdint>

#include "raster/picture_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)gb::DecodeIco(gb::Bytes(data, size), {.maxPixels = 1 << 22});
  return 0;
}
