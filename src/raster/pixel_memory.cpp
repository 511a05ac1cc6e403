#include "raster/pixel_memory.h"

#include <mutex>

namespace gb {
namespace {

size_t WholePages(size_t bytes) { return (bytes + kLargePixelPage - 1) & ~(kLargePixelPage - 1); }

void* HeapAllocate(size_t bytes) { return ::operator new(bytes, std::align_val_t{kLargePixelPage}); }

void HeapFree(void* p, size_t) noexcept { ::operator delete(p, std::align_val_t{kLargePixelPage}); }

// The provider and how many of its buffers are alive. Large buffers are rare and each costs a
// system call or page faults anyway, so a lock around the bookkeeping costs nothing.
struct Provider {
  std::mutex mutex;
  LargePixelMemory memory{HeapAllocate, HeapFree};
  size_t live = 0;
};

Provider& TheProvider() {
  static Provider* provider = new Provider;  // never destroyed: static bitmaps may outlive it
  return *provider;
}

}  // namespace

LargePixelMemory HeapLargePixelMemory() { return {HeapAllocate, HeapFree}; }

bool InstallLargePixelMemory(LargePixelMemory memory) {
  Provider& provider = TheProvider();
  std::lock_guard lock(provider.mutex);
  if (provider.live != 0) return false;
  provider.memory = memory;
  return true;
}

LargePixelMemory InstalledLargePixelMemory() {
  Provider& provider = TheProvider();
  std::lock_guard lock(provider.mutex);
  return provider.memory;
}

// The count goes up before the provider is called and down after it returns, so the provider
// cannot change under a call; the calls themselves run unlocked.
void* AllocatePixelMemory(size_t bytes) {
  if (bytes < kLargePixelBuffer) return ::operator new(bytes);
  Provider& provider = TheProvider();
  LargePixelMemory memory;
  {
    std::lock_guard lock(provider.mutex);
    memory = provider.memory;
    ++provider.live;
  }
  try {
    return memory.allocate(WholePages(bytes));
  } catch (...) {
    std::lock_guard lock(provider.mutex);
    --provider.live;
    throw;
  }
}

void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (bytes < kLargePixelBuffer) {
    ::operator delete(p);
    return;
  }
  Provider& provider = TheProvider();
  LargePixelMemory memory;
  {
    std::lock_guard lock(provider.mutex);
    memory = provider.memory;
  }
  memory.free(p, WholePages(bytes));
  std::lock_guard lock(provider.mutex);
  --provider.live;
}

}  // namespace gb
