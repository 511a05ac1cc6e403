// libFuzzer target for the metafile readers and player: any bytes as an EMF and as a WMF, drawn
// at a small size (256 x 256 at most, as a show asks for a picture to cover its frame) whatever
// size the file claims, so real files of any size reach their records. The drawing's work bound
// and record checks are exercised. Seeds: tests/data/metafiles (files from real producers);
// findings go to tests/corpus/codecs/metafile/.
#include <cstddef>
#include <cstdint>

#include "codec/linux/library_codecs.h"

namespace {
const gb::PictureCodecs kCodecs = gb::MakeSystemPictureCodecs();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gb::Bytes bytes(data, size);
  // Covering 256 x 256 draws a picture of extreme proportions larger on its long side: the pixel
  // limit still refuses those.
  const gb::DecodeOptions options{.maxPixels = 1 << 18, .maxBytes = 16 << 20, .drawToCover = {256, 256}};
  (void)gb::DecodeEmf(bytes, options, kCodecs);
  (void)gb::DecodeWmf(bytes, options, kCodecs);
  return 0;
}
