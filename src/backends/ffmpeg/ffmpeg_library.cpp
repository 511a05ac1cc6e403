/*
 * Opens FFmpeg's five shared libraries at run time and fills an FfmpegFunctions table from the
 * name lists in the header. Ffmpeg() loads the table once through LoadFunctionsOnce. Av() hands
 * out the loaded table, and AvError turns FFmpeg's error codes into text.
 */
#include "backends/ffmpeg/ffmpeg_library.h"

#include "base/assert.h"
#include "platform/shared_library.h"

namespace gb {

namespace {

Status LoadFfmpeg(LibraryFunctions<FfmpegFunctions>& table) {
  // Each library before the ones that need it.
  const SharedLibrary *avutil = nullptr, *swresample = nullptr, *swscale = nullptr, *avcodec = nullptr,
                      *avformat = nullptr;
  GB_TRY_ASSIGN(avutil, table.Open(GB_LIBAVUTIL_SONAME));
  GB_TRY_ASSIGN(swresample, table.Open(GB_LIBSWRESAMPLE_SONAME));
  GB_TRY_ASSIGN(swscale, table.Open(GB_LIBSWSCALE_SONAME));
  GB_TRY_ASSIGN(avcodec, table.Open(GB_LIBAVCODEC_SONAME));
  GB_TRY_ASSIGN(avformat, table.Open(GB_LIBAVFORMAT_SONAME));
  FfmpegFunctions& f = table.functions;
// Each name in a library's list expands to a Load into the field of that name, with the name
// stringized as the symbol to look up. GB_TRY returns the first failure.
#define GB_FFMPEG_LOAD_FROM(library, name) GB_TRY(library->Load(f.name, #name));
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
  return {};
}

}  // namespace

Result<const FfmpegFunctions*> Ffmpeg() { return LoadFunctionsOnce<FfmpegFunctions, LoadFfmpeg>(); }

const FfmpegFunctions& Av() {
  Result<const FfmpegFunctions*> av = Ffmpeg();
  // Av() is meant only for callers that already had a successful Ffmpeg(). A failed load trips
  // this assertion.
  GB_ASSERT(av.ok());
  return **av;
}

std::string AvError(int code) {
  // The buffer is zeroed, so the string stays terminated whatever av_strerror writes. sizeof text
  // bounds that write.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Av().av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace gb
