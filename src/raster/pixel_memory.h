// Storage for Bitmap32's pixels. Small buffers come from the ordinary heap. Large ones (whole
// pictures, frames) are whole 2 MiB pages, aligned, from the large-buffer provider: by default the
// aligned heap; the system layer installs one that maps each buffer on its own and asks for huge
// pages, since a freshly decoded 12-megapixel picture is 48 MB, which in 4 KiB pages costs about
// 12 000 first-touch page faults — measured here at more than twice the decoding itself.
#pragma once

#include <cstddef>
#include <new>

namespace gb {

// Buffers of at least this many bytes take the large path.
inline constexpr size_t kLargePixelBuffer = size_t{4} << 20;
// Large buffers are aligned to, and a whole number of, these.
inline constexpr size_t kLargePixelPage = size_t{2} << 20;

// A provider of large buffers. `allocate` is asked for a whole number of kLargePixelPage bytes,
// returns memory aligned to kLargePixelPage or throws std::bad_alloc; `free` gets back the pointer
// and the same byte count.
struct LargePixelMemory {
  void* (*allocate)(size_t bytes);
  void (*free)(void* p, size_t bytes) noexcept;
};

// The aligned heap: the provider until another is installed.
LargePixelMemory HeapLargePixelMemory();

// Makes `memory` the provider of large buffers from now on. Refused (false) while buffers of the
// current provider are still alive, since each buffer goes back to the provider that made it.
bool InstallLargePixelMemory(LargePixelMemory memory);
LargePixelMemory InstalledLargePixelMemory();

void* AllocatePixelMemory(size_t bytes);
void FreePixelMemory(void* p, size_t bytes) noexcept;

template <class T>
struct PixelAllocator {
  using value_type = T;

  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocatePixelMemory(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }

  template <class U>
  friend bool operator==(const PixelAllocator&, const PixelAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace gb
