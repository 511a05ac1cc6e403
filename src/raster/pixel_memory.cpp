#include "raster/pixel_memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer every buffer comes from the (instrumented) heap, so overruns of large
// bitmaps are still caught.
#if defined(__SANITIZE_ADDRESS__)
#define GB_PIXELS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GB_PIXELS_FROM_HEAP 1
#endif
#endif

namespace gb {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t WholeHugePages(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

#if defined(__linux__) && !defined(GB_PIXELS_FROM_HEAP)

// Large buffers are mapped on their own rather than taken from malloc: malloc would serve them from
// its heap once a few have been freed (its mapping threshold grows), where freed pictures stay
// resident and a long show's memory creeps up. A mapping is returned to the system when freed.
void* AllocatePixelMemory(size_t bytes) {
  if (bytes < kLargePixelBuffer) return ::operator new(bytes);
  const size_t size = WholeHugePages(bytes);
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  // Keep the 2 MiB-aligned part; give back what lies before and after it.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  // Only a hint: where huge pages are off or scarce the buffer simply stays in small pages.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (bytes < kLargePixelBuffer) {
    ::operator delete(p);
  } else {
    munmap(p, WholeHugePages(bytes));
  }
}

#else

void* AllocatePixelMemory(size_t bytes) {
  if (bytes < kLargePixelBuffer) return ::operator new(bytes);
  return ::operator new(WholeHugePages(bytes), std::align_val_t{kHugePage});
}

void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (bytes < kLargePixelBuffer) {
    ::operator delete(p);
  } else {
    ::operator delete(p, std::align_val_t{kHugePage});
  }
}

#endif

}  // namespace gb
