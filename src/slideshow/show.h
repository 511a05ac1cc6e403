// Show: what the slideshow keeps for a saver run. The package as read (header with the settings in
// force, strings, tables; the reader fills it as a Package), where payloads come from and go to,
// the per-item picture cache and the painted background. Owned by the main window for the run.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "codec/picture_codecs.h"
#include "package/reader.h"
#include "raster/bitmap32.h"
#include "slideshow/picture_cache.h"

namespace gb {

// Removes a temporary file of the run. One that is already gone, or cannot go, is no matter here:
// the run's temporary folder goes with everything in it at the end (RemoveTempDir).
inline void RemoveTempFile(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

struct Show : Package {
  std::filesystem::path exeName;  // the program's own file, holding the package
  std::filesystem::path tempDir;  // the run's private temporary folder
  TMemImageArray MemImages;       // one slot per item; Reset it to Items.size() after reading
  Bitmap32 BackgroundBitmap;      // client-sized; every frame starts as a copy of it
  std::optional<Bitmap32> BackgroundPicture;

  // Temporary file of a payload kind and extension: tempDir + prefix + ext.
  std::filesystem::path TempFile(std::string_view prefix, std::string_view ext) const {
    return tempDir / (std::string(prefix) + std::string(ext));
  }

  // What one decode of this show's pictures may use: the picture cache's budget, so a user who
  // raises the budget for a show of huge pictures can have them, and never less than the default
  // budget, as a small cache is to drop pictures rather than refuse them.
  DecodeOptions DecodeLimits() const {
    DecodeOptions options;
    options.maxBytes = std::max(MemImages.budget(), kDefaultPictureBudget);
    return options;
  }
};

}  // namespace gb
