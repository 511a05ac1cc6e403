#include "backends/mpv/mpv_library.h"

#include <utility>

#include "platform/shared_library.h"

namespace gb {

namespace {

struct LoadedMpv {
  SharedLibrary library;
  MpvFunctions functions;
};

Result<LoadedMpv> LoadMpv() {
  Result<SharedLibrary> library = SharedLibrary::Open(GB_LIBMPV_SONAME);
  if (!library) return library.error();
  MpvFunctions functions;
#define GB_MPV_LOAD(name) GB_TRY(library->Load(functions.name, #name));
  GB_MPV_FUNCTIONS(GB_MPV_LOAD)
#undef GB_MPV_LOAD
  return LoadedMpv{std::move(*library), functions};
}

}  // namespace

Result<const MpvFunctions*> Mpv() {
  // Never freed: libmpv's threads may still be winding down while the process exits, and must
  // not find their code unloaded under them.
  static const Result<LoadedMpv>* const loaded = new Result<LoadedMpv>(LoadMpv());
  if (!*loaded) return loaded->error();
  return &(*loaded)->functions;
}

}  // namespace gb
