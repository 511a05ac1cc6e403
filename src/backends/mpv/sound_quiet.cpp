#include "backends/mpv/sound_quiet.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/shared_library.h"
#include "platform/system_dirs.h"

namespace gb {

namespace {

// ALSA's and JACK's handler types, spelt out: their headers are not needed for two calls.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);
using JackMessageHandler = void (*)(const char* message);
using JackSetHandler = void (*)(JackMessageHandler);

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentJack(const char*) {}

// The handlers are the libraries' process-wide state: the libraries stay loaded (libmpv loads them
// anyway) so that the state is still set when libmpv comes to use them.
void SilenceAlsaAndJack() {
  static auto* const alsa = new Result<SharedLibrary>(SharedLibrary::Open("libasound.so.2"));
  if (*alsa) {
    if (auto set = (*alsa)->Function<AlsaSetErrorHandler>("snd_lib_error_set_handler")) (*set)(&SilentAlsa);
  }
  static auto* const jack = new Result<SharedLibrary>(SharedLibrary::Open("libjack.so.0"));
  if (*jack) {
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
      if (auto set = (*jack)->Function<JackSetHandler>(name)) (*set)(&SilentJack);
    }
  }
}

void Quiet() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if ((!runtimeDir || !*runtimeDir) && !std::getenv("PULSE_RUNTIME_PATH")) {
    if (Result<std::string> temp = TempDir()) setenv("PULSE_RUNTIME_PATH", (*temp + "pulse").c_str(), 1);
  }
  if (SoundLibrariesVerbose()) return;
  setenv("PIPEWIRE_DEBUG", "0", 0);
  SilenceAlsaAndJack();
}

}  // namespace

bool SoundLibrariesVerbose() {
  const char* verbose = std::getenv("GLIMMERBOX_VERBOSE");
  return verbose && *verbose && std::strcmp(verbose, "0") != 0;
}

void QuietSoundLibraries() {
  static const bool done = (Quiet(), true);
  (void)done;
}

}  // namespace gb
