// Metafile text over the system's fonts (fontconfig matching, FreeType glyphs, our smooth text).
#pragma once

#include "codec/metafile_player.h"

namespace gb {

// The painter every metafile decode shares, or null when the system has no usable font engine
// (the metafile's text is then left out). Safe to use from several threads.
MetaTextPainter* SystemMetaTextPainter();

}  // namespace gb
