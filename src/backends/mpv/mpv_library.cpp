/*
 * Opens libmpv by the soname it was built against and looks up each listed function into the
 * table.
 */
#include "backends/mpv/mpv_library.h"

#include "platform/shared_library.h"

namespace gb {

namespace {

Status LoadMpv(LibraryFunctions<MpvFunctions>& table) {
  const SharedLibrary* mpv = nullptr;
  GB_TRY_ASSIGN(mpv, table.Open(GB_LIBMPV_SONAME));
// #name makes each entry's symbol name.
#define GB_MPV_LOAD(name) GB_TRY(mpv->Load(table.functions.name, #name));
  GB_MPV_FUNCTIONS(GB_MPV_LOAD)
#undef GB_MPV_LOAD
  return {};
}

}  // namespace

Result<const MpvFunctions*> Mpv() { return LoadFunctionsOnce<MpvFunctions, LoadMpv>(); }

}  // namespace gb
