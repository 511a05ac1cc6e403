// Large pixel buffers as mappings of their own, asking for huge pages.
#include <sys/mman.h>

#include <cstdint>

#include "platform/system_pixel_memory.h"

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

// Mapped on their own rather than taken from malloc: malloc would serve them from its heap once a
// few have been freed (its mapping threshold grows), where freed pictures stay resident and a long
// show's memory creeps up. A mapping is returned to the system when freed. `bytes` is a whole
// number of kLargePixelPage.
[[maybe_unused]] void* MapPixels(size_t bytes) {
  void* raw = mmap(nullptr, bytes + kLargePixelPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  // Keep the aligned part; give back what lies before and after it.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePixelPage - 1) & ~(kLargePixelPage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + bytes + kLargePixelPage;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  // Only a hint: where huge pages are off or scarce the buffer simply stays in small pages.
#if defined(MADV_HUGEPAGE)
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

[[maybe_unused]] void UnmapPixels(void* p, size_t bytes) noexcept { munmap(p, bytes); }

// Installed while the program starts, before any bitmap exists.
[[maybe_unused]] const bool kInstalled = InstallLargePixelMemory(SystemLargePixelMemory());

}  // namespace

LargePixelMemory SystemLargePixelMemory() {
#if defined(GB_PIXELS_FROM_HEAP)
  return HeapLargePixelMemory();
#else
  return {MapPixels, UnmapPixels};
#endif
}

}  // namespace gb
