// The configuration panel's banner picture, read from the package's banner section.
#pragma once

#include <filesystem>
#include <optional>

#include "package/records.h"
#include "raster/bitmap32.h"

namespace gb {

class PictureCodecs;

// The banner section's picture, when the section holds one in any format we decode; nothing when
// there is no banner or it is no picture.
std::optional<Bitmap32> ReadBannerPicture(const std::filesystem::path& exe, const PackageHeader& header,
                                          const PictureCodecs& codecs);

}  // namespace gb
