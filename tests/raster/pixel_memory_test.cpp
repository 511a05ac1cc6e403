#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "raster/bitmap32.h"
#include "raster/pixel_memory.h"

namespace gb {
namespace {

// A provider that hands out heap memory and records every call, to see that large buffers go to
// the installed provider and come back to it with the same pointer and size.
struct Calls {
  std::vector<std::pair<void*, size_t>> allocated;
  std::vector<std::pair<void*, size_t>> freed;
};
Calls gCalls;

void* RecordingAllocate(size_t bytes) {
  void* p = HeapLargePixelMemory().allocate(bytes);
  gCalls.allocated.push_back({p, bytes});
  return p;
}

void RecordingFree(void* p, size_t bytes) noexcept {
  gCalls.freed.push_back({p, bytes});
  HeapLargePixelMemory().free(p, bytes);
}

// Installs the recording provider for one test and puts the earlier one back.
class PixelMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    gCalls = {};
    earlier_ = InstalledLargePixelMemory();
    ASSERT_TRUE(InstallLargePixelMemory({RecordingAllocate, RecordingFree}));
  }
  void TearDown() override { EXPECT_TRUE(InstallLargePixelMemory(earlier_)); }

  LargePixelMemory earlier_{};
};

TEST_F(PixelMemoryTest, LargeBuffersComeFromTheInstalledProviderAndGoBackToIt) {
  {
    Bitmap32 small(Size{100, 100});  // 40 000 bytes: the ordinary heap
    Bitmap32 large(Size{2048, 1024});  // 8 MiB
    Bitmap32 odd(Size{1999, 1111});  // rounded up to whole pages
    EXPECT_EQ(gCalls.allocated.size(), 2u);
    EXPECT_TRUE(gCalls.freed.empty());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large.data()) % kLargePixelPage, 0u);
    large.At(2047, 1023) = 0xFF00FF00u;
    EXPECT_EQ(large.At(2047, 1023), 0xFF00FF00u);
  }
  ASSERT_EQ(gCalls.allocated.size(), 2u);
  EXPECT_EQ(gCalls.allocated[0].second, size_t{8} << 20);
  EXPECT_EQ(gCalls.allocated[1].second, size_t{10} << 20);  // 8 883 556 bytes in 2 MiB pages
  ASSERT_EQ(gCalls.freed.size(), 2u);
  for (const auto& freed : gCalls.freed) {
    EXPECT_NE(std::find(gCalls.allocated.begin(), gCalls.allocated.end(), freed), gCalls.allocated.end());
  }
}

TEST_F(PixelMemoryTest, AnotherProviderIsRefusedWhileBuffersOfTheCurrentOneLive) {
  auto large = std::make_unique<Bitmap32>(Size{2048, 1024});
  EXPECT_FALSE(InstallLargePixelMemory(HeapLargePixelMemory()));
  EXPECT_EQ(InstalledLargePixelMemory().allocate, &RecordingAllocate);
  large.reset();
  EXPECT_EQ(gCalls.freed.size(), 1u);  // freed by the provider that made it
  EXPECT_TRUE(InstallLargePixelMemory({RecordingAllocate, RecordingFree}));
}

}  // namespace
}  // namespace gb
