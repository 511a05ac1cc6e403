// Large pixel buffers as virtual memory of their own, so a freed picture goes back to the system
// at once rather than staying in the heap.
#include <windows.h>

#include <cstdint>
#include <new>

#include "platform/system_pixel_memory.h"

namespace gb {
namespace {

// Windows cannot give back part of a reservation, so the aligned buffer sits inside a reservation
// one page larger and only the buffer itself is committed (the rest costs address space, no
// memory). `bytes` is a whole number of kLargePixelPage.
void* ReservePixels(size_t bytes) {
  char* base = static_cast<char*>(VirtualAlloc(nullptr, bytes + kLargePixelPage, MEM_RESERVE, PAGE_NOACCESS));
  if (base == nullptr) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(base);
  void* aligned = reinterpret_cast<void*>((start + kLargePixelPage - 1) & ~uintptr_t{kLargePixelPage - 1});
  if (VirtualAlloc(aligned, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(base, 0, MEM_RELEASE);
    throw std::bad_alloc();
  }
  return aligned;
}

void ReleasePixels(void* p, size_t) noexcept {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(p, &info, sizeof info) != 0) VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
}

// Installed while the program starts, before any bitmap exists.
[[maybe_unused]] const bool kInstalled = InstallLargePixelMemory(SystemLargePixelMemory());

}  // namespace

LargePixelMemory SystemLargePixelMemory() { return {ReservePixels, ReleasePixels}; }

}  // namespace gb
