// The video encoder of the FFmpeg back end: pictures converted to 4:2:0 and encoded by the
// format's video encoder, sound by its sound encoder, both muxed into the file the caller opened.
// The file goes through our own write and seek functions, so FFmpeg never opens a path itself:
// the export decides which file is made and how (see app/video_export.h).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/video_encoder.h"

namespace gb {

// Whether this FFmpeg has the encoder of that name (loading the libraries first; false when they
// cannot be loaded).
bool FfmpegHasEncoder(const std::string& name);

// An encoder writing settings.format into `file` (opened for writing and seeking, left open: the
// caller closes it after Finish). An error names what is missing when FFmpeg lacks an encoder or
// refuses the settings.
Result<std::unique_ptr<VideoEncoder>> OpenFfmpegEncoder(const VideoSettings& settings, std::FILE* file);

}  // namespace gb
