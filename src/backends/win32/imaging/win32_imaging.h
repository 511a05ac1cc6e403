// The Windows provider of pictures and glyphs: the system's imaging component (WIC) for JPEG, PNG,
// GIF and TIFF (and WebP and HEIF where the system has their decoders), GDI for metafiles, GDI
// glyphs behind FontEngine. The PictureCodecs and FontEngine functions the program calls
// (AddLibraryCodecs, EncodePng, MakeSystemFontEngine) are defined here for
// the Windows build; the functions below are for callers that know the format (tests, benchmarks).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "codec/picture_codecs.h"
#include "text/font_engine.h"

namespace gb {

// The container a WIC decode insists on; kAny lets the system choose by content.
enum class WicFormat { kAny, kJpeg, kPng, kGif, kTiff, kBmp, kIco, kWebp, kHeif };

// One picture through WIC, with the same results our Linux decoders give: straight BGRA; a GIF's
// first frame on its logical screen with transparent black around it and for its transparent
// colour; a JPEG's EXIF orientation and a TIFF's orientation tag applied.
Result<Bitmap32> DecodeWic(Bytes data, WicFormat format, const DecodeOptions& options = {});

// Metafiles played by GDI at the size our Linux player gives them (an EMF's frame, a WMF's
// placeable bounds or first window extent, at 96 pixels an inch), onto transparent black: what the
// records leave untouched stays transparent. `codecs` is unused (GDI draws the bitmap records
// itself); the parameter keeps the provider's decode signature.
Result<Bitmap32> DecodeGdiEmf(Bytes data, const DecodeOptions& options, const PictureCodecs& codecs);
Result<Bitmap32> DecodeGdiWmf(Bytes data, const DecodeOptions& options, const PictureCodecs& codecs);

// Glyphs rendered by GDI from the fonts the system finds by family name. With files given, those
// fonts are added for this process only (and preferred by their family names), so a test can
// use the same font files on every system.
Result<std::unique_ptr<FontEngine>> MakeGdiFontEngine(std::vector<std::string> fontFiles = {});

}  // namespace gb
