#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/system_pixel_memory.h"
#include "raster/bitmap32.h"

namespace gb {
namespace {

// Linking the system layer is enough: its provider is in place before main() runs.
TEST(SystemPixelMemory, IsInstalledAtStart) {
  EXPECT_EQ(InstalledLargePixelMemory().allocate, SystemLargePixelMemory().allocate);
  EXPECT_EQ(InstalledLargePixelMemory().free, SystemLargePixelMemory().free);
}

// A large bitmap is a mapping of its own, aligned to 2 MiB, and is given back to the system when
// the bitmap goes, so a long show's freed pictures do not stay resident.
TEST(SystemPixelMemory, LargeBuffersAreMappedAlignedAndUnmappedWhenFreed) {
  if (SystemLargePixelMemory().allocate == HeapLargePixelMemory().allocate) {
    GTEST_SKIP() << "this build keeps large buffers on the heap";
  }
  const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(kLargePixelPage / pageSize);
  void* start = nullptr;
  {
    Bitmap32 large(Size{2048, 1024});
    start = large.data();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % kLargePixelPage, 0u);
    large.At(2047, 1023) = 0xFF123456u;
    EXPECT_EQ(large.At(2047, 1023), 0xFF123456u);
    EXPECT_EQ(mincore(start, kLargePixelPage, resident.data()), 0);
  }
  errno = 0;
  EXPECT_EQ(mincore(start, kLargePixelPage, resident.data()), -1);
  EXPECT_EQ(errno, ENOMEM);  // no longer mapped
}

}  // namespace
}  // namespace gb
