// Metafile text over the system's fonts (fontconfig matching, FreeType glyphs, our smooth text).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "codec/metafile_player.h"

namespace gb {

// The painter every metafile decode shares, or null when the system has no usable font engine
// (the metafile's text is then left out). Safe to use from several threads.
// Characters missing from a run's font are drawn with fontconfig's fallback for that font.
MetaTextPainter* SystemMetaTextPainter();

// An 8-bit string of a font of `charset` as UTF-8, through the character set's code page (the
// system's converters); Windows-1252 where the set names none we can convert. A 0 ends the string.
std::string MetaTextFromCharset(std::span<const uint8_t> bytes, uint8_t charset);

}  // namespace gb
