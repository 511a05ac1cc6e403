#include "backends/ffmpeg/ffmpeg_library.h"

#include <utility>
#include <vector>

#include "base/assert.h"
#include "platform/shared_library.h"

namespace gb {

namespace {

struct LoadedFfmpeg {
  std::vector<SharedLibrary> libraries;
  FfmpegFunctions functions;
};

Result<LoadedFfmpeg> LoadFfmpeg() {
  LoadedFfmpeg loaded;
  // Each library before the ones that need it.
  for (const char* name : {GB_LIBAVUTIL_SONAME, GB_LIBSWRESAMPLE_SONAME, GB_LIBSWSCALE_SONAME, GB_LIBAVCODEC_SONAME,
                           GB_LIBAVFORMAT_SONAME}) {
    Result<SharedLibrary> library = SharedLibrary::Open(name);
    if (!library) return library.error();
    loaded.libraries.push_back(std::move(*library));
  }
  const SharedLibrary& avutil = loaded.libraries[0];
  const SharedLibrary& swresample = loaded.libraries[1];
  const SharedLibrary& swscale = loaded.libraries[2];
  const SharedLibrary& avcodec = loaded.libraries[3];
  const SharedLibrary& avformat = loaded.libraries[4];
  FfmpegFunctions& f = loaded.functions;
#define GB_FFMPEG_LOAD_FROM(library, name) GB_TRY(library.Load(f.name, #name));
#define GB_AVUTIL_LOAD(name) GB_FFMPEG_LOAD_FROM(avutil, name)
#define GB_AVCODEC_LOAD(name) GB_FFMPEG_LOAD_FROM(avcodec, name)
#define GB_AVFORMAT_LOAD(name) GB_FFMPEG_LOAD_FROM(avformat, name)
#define GB_SWSCALE_LOAD(name) GB_FFMPEG_LOAD_FROM(swscale, name)
#define GB_SWRESAMPLE_LOAD(name) GB_FFMPEG_LOAD_FROM(swresample, name)
  GB_AVUTIL_FUNCTIONS(GB_AVUTIL_LOAD)
  GB_AVCODEC_FUNCTIONS(GB_AVCODEC_LOAD)
  GB_AVFORMAT_FUNCTIONS(GB_AVFORMAT_LOAD)
  GB_SWSCALE_FUNCTIONS(GB_SWSCALE_LOAD)
  GB_SWRESAMPLE_FUNCTIONS(GB_SWRESAMPLE_LOAD)
#undef GB_FFMPEG_LOAD_FROM
#undef GB_AVUTIL_LOAD
#undef GB_AVCODEC_LOAD
#undef GB_AVFORMAT_LOAD
#undef GB_SWSCALE_LOAD
#undef GB_SWRESAMPLE_LOAD
  return loaded;
}

}  // namespace

Result<const FfmpegFunctions*> Ffmpeg() {
  // Never freed: the libraries stay loaded until the process ends, so nothing decoded with them
  // that is still open at exit meets their code unloaded.
  static const Result<LoadedFfmpeg>* const loaded = new Result<LoadedFfmpeg>(LoadFfmpeg());
  if (!*loaded) return loaded->error();
  return &(*loaded)->functions;
}

const FfmpegFunctions& Av() {
  Result<const FfmpegFunctions*> av = Ffmpeg();
  GB_ASSERT(av.ok());
  return **av;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Av().av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace gb
