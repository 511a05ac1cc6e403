// The preview role's picture: the package's preview BMP, shown stretched over the small preview
// window (its proportions are not kept). Reads only the trailer and the preview section.
#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "codec/picture_codecs.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"

namespace gb {

// The preview picture of the package in exe, or nothing when the file carries no package or the
// package no preview (then nothing is written to tempDir). The picture passes through the
// temporary file "SSIMG.BMP" in tempDir, which is deleted after decoding. An unreadable section
// or one that is not a BMP picture is an error.
Result<std::optional<Bitmap32>> ReadPreviewPicture(const std::filesystem::path& exe,
                                                   const std::filesystem::path& tempDir,
                                                   const PictureCodecs& codecs);

// The picture stretched over the whole screen, presented.
void ShowPreviewPicture(Screen& screen, ConstBitmapView picture);

// Both: the screen is left as it is (the window's black) when there is no preview picture.
Status LoadPreviewImage(const std::filesystem::path& exe, const std::filesystem::path& tempDir, Screen& screen,
                        const PictureCodecs& codecs);

}  // namespace gb
