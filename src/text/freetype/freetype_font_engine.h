// The Linux glyph source: FreeType behind fontconfig's matching.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/font_engine.h"

namespace gb {

// With no files given it uses the system's fonts and configuration (so "Verdana" may become the
// system's sans-serif); with files, only those fonts are known, which makes a program or a test
// independent of what is installed.
Result<std::unique_ptr<FontEngine>> MakeFreeTypeFontEngine(std::vector<std::string> fontFiles = {});

}  // namespace gb
