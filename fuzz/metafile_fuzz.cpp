// libFuzzer target for the metafile readers and player: any bytes as an EMF and as a WMF. A small
// pixel limit keeps each run fast; the drawing's work bound and record checks are exercised.
// Findings go to tests/corpus/codecs/metafile/.
#include <cstddef>
#include <cstdint>

#include "codec/linux/library_codecs.h"

namespace {
const gb::PictureCodecs kCodecs = gb::MakeSystemPictureCodecs();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gb::Bytes bytes(data, size);
  const gb::DecodeOptions options{.maxPixels = 1 << 18, .maxBytes = 16 << 20};
  (void)gb::DecodeEmf(bytes, options, kCodecs);
  (void)gb::DecodeWmf(bytes, options, kCodecs);
  return 0;
}
