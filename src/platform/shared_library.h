// SharedLibrary: a library of the system loaded while the program runs rather than when it starts.
// The media libraries (and the many libraries they need in turn) cost a noticeable part of a
// second to load; the configuration panel never uses them and a show without sound or clips never
// does either, so those programs start without them and load them on first use.
//
// backends/posix/posix_shared_library.cpp implements it with dlopen (symbols kept local to the library),
// backends/win32/win32_shared_library.cpp with LoadLibraryW. Names are the system's names for the
// library: a SONAME such as "libmpv.so.2", a DLL name, or a path.
#pragma once

#include <deque>
#include <string>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace gb {

class SharedLibrary {
 public:
  // The library loaded with everything it needs; an error with the system's own text when it
  // cannot be found or loaded.
  static Result<SharedLibrary> Open(const std::string& name);

  SharedLibrary(SharedLibrary&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)) {}
  SharedLibrary& operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
      name_ = std::move(other.name_);
    }
    return *this;
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  // Unloads the library: no function taken from it may be called afterwards.
  ~SharedLibrary() { Close(); }

  // The function `symbol` as the pointer type F (typically decltype(&::function) of the library's
  // own header); an error naming the symbol and the library when it has none by that name.
  template <typename F>
  Result<F> Function(const char* symbol) const {
    static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>, "F is a function pointer");
    Result<void*> address = Address(symbol);
    if (!address) return address.error();
    return reinterpret_cast<F>(*address);
  }

  // Sets `function` to the function `symbol`, of the pointer type the variable has: for filling a
  // table of a library's functions.
  template <typename F>
  Status Load(F& function, const char* symbol) const {
    Result<F> found = Function<F>(symbol);
    if (!found) return found.error();
    function = *found;
    return {};
  }

  const std::string& name() const { return name_; }

 private:
  SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  Result<void*> Address(const char* symbol) const;
  void Close();

  void* handle_ = nullptr;
  std::string name_;
};

// A table of functions taken from libraries loaded on first use, with the libraries it came from.
template <typename Functions>
struct LibraryFunctions {
  std::deque<SharedLibrary> libraries;  // a deque: a library once opened stays where it is
  Functions functions;

  // Opens the library called name and keeps it, each before the ones that need it.
  Result<const SharedLibrary*> Open(const std::string& name) {
    Result<SharedLibrary> library = SharedLibrary::Open(name);
    if (!library) return library.error();
    return &libraries.emplace_back(std::move(*library));
  }
};

// The table Load fills, loaded once by whichever thread asks first and never freed: a library's own
// threads may still be winding down while the process exits, and nothing made with it that is
// still open then may find its code unloaded under it. A table that failed to load fails again
// with the same error.
template <typename Functions, Status (*Load)(LibraryFunctions<Functions>&)>
Result<const Functions*> LoadFunctionsOnce() {
  using Loaded = Result<LibraryFunctions<Functions>>;
  static const Loaded* const loaded = new Loaded([]() -> Loaded {
    LibraryFunctions<Functions> table;
    GB_TRY(Load(table));
    return table;
  }());
  if (!*loaded) return loaded->error();
  return &(*loaded)->functions;
}

}  // namespace gb
