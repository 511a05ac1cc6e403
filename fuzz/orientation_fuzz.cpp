// libFuzzer target for the orientation step: the EXIF block reader on any bytes, and the turn or
// flip of a small picture whose size and orientation come from the input. Findings go to
// tests/corpus/codecs/orientation/.
#include <cstddef>
#include <cstdint>

#include "codec/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gb::Bytes bytes(data, size);
  const int fromExif = gb::ExifOrientation(bytes);
  if (fromExif < 1 || fromExif > 8) __builtin_trap();
  if (size < 3) return 0;
  const int32_t width = data[0] % 64 + 1, height = data[1] % 64 + 1;
  gb::Bitmap32 picture(width, height);
  for (int32_t i = 0; i < width * height; ++i) picture.data()[i] = static_cast<gb::Pixel>(i);
  gb::Result<gb::Bitmap32> turned = gb::ApplyOrientation(std::move(picture), data[2] % 10);
  if (!turned.ok()) return 0;
  // Every pixel appears exactly once: the sum of indices is unchanged.
  uint64_t sum = 0;
  for (int32_t i = 0; i < width * height; ++i) sum += turned->data()[i];
  if (sum != static_cast<uint64_t>(width * height) * (width * height - 1) / 2) __builtin_trap();
  return 0;
}
