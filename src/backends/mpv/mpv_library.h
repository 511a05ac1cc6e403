// libmpv's functions, taken from the library when the first clip or sound is opened rather than
// linked: loading libmpv and the libraries it needs costs more than the rest of the program's
// start, and most runs (the configuration panel, shows of pictures only) never play anything.
// The types come from libmpv's own headers, so a call reads as it would on the linked library:
// `mpv->mpv_create()`.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

#include "base/result.h"

namespace gb {

// Every function of libmpv the player calls.
#define GB_MPV_FUNCTIONS(X)                                                                          \
  X(mpv_create) X(mpv_initialize) X(mpv_terminate_destroy) X(mpv_set_option_string)                  \
  X(mpv_set_property_string) X(mpv_get_property) X(mpv_command) X(mpv_command_async) X(mpv_wait_event)                    \
  X(mpv_set_wakeup_callback) X(mpv_render_context_create) X(mpv_render_context_free)                 \
  X(mpv_render_context_set_update_callback) X(mpv_render_context_update) X(mpv_render_context_render)   \
  X(mpv_stream_cb_add_ro)

struct MpvFunctions {
#define GB_MPV_FIELD(name) decltype(&::name) name = nullptr;
  GB_MPV_FUNCTIONS(GB_MPV_FIELD)
#undef GB_MPV_FIELD
};

// The system's libmpv (the version the program was built against), loaded on the first call from
// whichever thread makes it; every later call returns the same table, or the same error when the
// library or one of its functions is missing. Once loaded it stays loaded until the process ends.
Result<const MpvFunctions*> Mpv();

}  // namespace gb
