#include "platform/shared_library.h"

#include <dlfcn.h>

namespace gb {

namespace {

std::string LastDlError(const std::string& fallback) {
  const char* text = dlerror();
  return text ? text : fallback;
}

}  // namespace

// RTLD_NOW: a library missing one of its own dependencies' functions fails here, with the system's
// explanation, not later in the middle of a show. RTLD_LOCAL: its symbols do not join the global
// pool, so loading it changes nothing for the rest of the program.
Result<SharedLibrary> SharedLibrary::Open(const std::string& name) {
  dlerror();
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Fail("cannot load " + name + ": " + LastDlError("unknown error"));
  return SharedLibrary(handle, name);
}

Result<void*> SharedLibrary::Address(const char* symbol) const {
  if (!handle_) return Fail(name_ + " is not loaded");
  dlerror();
  void* address = dlsym(handle_, symbol);
  if (!address) return Fail(name_ + " has no function " + symbol + " (" + LastDlError("null address") + ")");
  return address;
}

void SharedLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace gb
