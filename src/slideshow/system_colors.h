// Colour values as the package stores them: 0x00BBGGRR, or, with 0x80 in the top byte, the index
// of a system colour in the low byte. There is no desktop-wide colour scheme to ask on every
// platform, so system colours resolve through one fixed table: the classic default scheme most
// packages were made under.
#pragma once

#include <cstdint>

namespace gb {

// A plain 0x00BBGGRR colour. System colour codes become their table entry (an unknown index gives
// black); any other value keeps its three low bytes.
uint32_t ResolveColor(uint32_t color);

}  // namespace gb
