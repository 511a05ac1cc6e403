// FontEngine on FreeType, with fontconfig choosing the font file for a family name.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "text/freetype/freetype_font_engine.h"
#include "text/recent_faces.h"

namespace gb {
namespace {

// The FreeType library object is not thread-safe: every call on it or on its faces holds `mutex`.
// Faces keep this alive, so a face may outlive the engine that made it.
struct FreeTypeLibrary {
  // Null until FT_Init_FreeType succeeds. The destructor checks it, so a library whose start
  // failed can still be destroyed.
  FT_Library library = nullptr;
  std::mutex mutex;
  ~FreeTypeLibrary() {
    if (library) FT_Done_FreeType(library);
  }
};

// These deleters let the early returns in FindFont and LoadConfig release fontconfig objects
// without explicit cleanup.
struct FcConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

// file and index name one face, since a collection file can hold several. description is what
// tests and diagnostics read back.
struct FontMatch {
  std::string file;
  int index = 0;
  FaceDescription description;
};

// std::lround rounds halves away from zero: 14.5 gives 15 and -2.5 gives -3.
int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }

// 26.6 fixed point to whole pixels, rounded.
int32_t Pixels26(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

// Works in whole pixels through scale = y_ppem / units_per_EM. For example, at 16 ppem on a
// 2048-unit em, scale is 0.0078125, and a usWinAscent of 1854 gives 14.48, which rounds to 14.
FaceMetrics ComputeMetrics(FT_Face face) {
  FaceMetrics m;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool scalable = FT_IS_SCALABLE(face) && face->units_per_EM > 0;
  // A bitmap-only face gets scale 0, and each scaled branch below is skipped for it.
  const double scale = scalable ? double(face->size->metrics.y_ppem) / face->units_per_EM : 0.0;
  // An OS/2 table with version 0xFFFF, or with both win values zero, falls back to the size
  // metrics.
  if (scalable && os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    // The Windows ascent and descent: what line heights on that system are made of.
    m.ascent = RoundToInt(os2->usWinAscent * scale);
    m.descent = RoundToInt(os2->usWinDescent * scale);
  } else {
    // The size metrics are 26.6 values. Because the descender is negative, it is negated: -192
    // becomes 192, and (192+32)>>6 gives 3.
    m.ascent = Pixels26(face->size->metrics.ascender);
    m.descent = Pixels26(-face->size->metrics.descender);
  }
  if (scalable) {
    // The thickness is clamped so that a thin stroke at a small size still draws one row.
    m.underlineThickness = std::max(1, RoundToInt(face->underline_thickness * scale));
    // The underline position is the centre of its stroke, below the baseline when negative.
    m.underlineTop = m.ascent + RoundToInt(-face->underline_position * scale) - m.underlineThickness / 2;
  } else {
    // Without outlines there are no underline values to scale, so the underline is derived from
    // the descent. A descent of 4 gives thickness 1 and a top at ascent + 2.
    m.underlineThickness = std::max(1, m.descent / 4);
    m.underlineTop = m.ascent + std::max(1, m.descent / 2);
  }
  if (scalable && os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.strikeOutThickness = std::max(1, RoundToInt(os2->yStrikeoutSize * scale));
    // yStrikeoutPosition is measured up from the baseline, so it is subtracted from the ascent to
    // get a top measured down.
    m.strikeOutTop = m.ascent - RoundToInt(os2->yStrikeoutPosition * scale);
  } else {
    m.strikeOutThickness = m.underlineThickness;
    // The fallback puts the strike-out two thirds of the way down the ascent: an ascent of 12
    // gives top 8.
    m.strikeOutTop = m.ascent - m.ascent / 3;
  }
  return m;
}

// Copies a rendered glyph bitmap into a bi-level byte mask (grey bitmaps of bitmap fonts are
// thresholded at half coverage).
void CopyMask(const FT_Bitmap& bitmap, Glyph& glyph) {
  glyph.width = static_cast<int32_t>(bitmap.width);
  glyph.height = static_cast<int32_t>(bitmap.rows);
  glyph.mask.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
  for (int32_t y = 0; y < glyph.height; ++y) {
    // Rows are pitch bytes apart, which can be more than the width because of padding.
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* out = glyph.mask.data() + static_cast<size_t>(y) * glyph.width;
    for (int32_t x = 0; x < glyph.width; ++x) {
      // Mono rows pack 8 pixels per byte, most significant bit first. x = 10 reads byte 1, bit 5.
      bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                         : row[x] >= 128;
      out[x] = on ? 255 : 0;
    }
  }
}

// Synthetic bold: the strength FT_GlyphSlot_Embolden uses (1/24 em), applied across only. Growing
// the outline vertically as well fills the gap under the dot of an i or j at caption sizes.
void Embolden(FT_GlyphSlot slot) {
  // Bitmap glyphs have no outline to widen, so FreeType's own emboldening handles them.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
    FT_GlyphSlot_Embolden(slot);
    return;
  }
  // units_per_EM times y_scale is the em in 26.6 pixels. At 16 ppem that is 1024, and dividing by
  // 24 gives a strength of 42, about 0.66 px.
  FT_Pos strength = FT_MulFix(slot->face->units_per_EM, slot->face->size->metrics.y_scale) / 24;
  FT_Outline_EmboldenXY(&slot->outline, strength, 0);
  // The advance grows by the same amount so the next glyph does not overlap the widened one.
  slot->advance.x += strength;
}

class FreeTypeFace final : public FontFace {
 public:
  FreeTypeFace(std::shared_ptr<FreeTypeLibrary> library, FT_Face face, FaceDescription description)
      : library_(std::move(library)), face_(face), description_(std::move(description)),
        metrics_(ComputeMetrics(face)) {}

  // FT_Done_Face works on the shared library, so it takes the same mutex as every other FreeType
  // call.
  ~FreeTypeFace() override {
    std::lock_guard lock(library_->mutex);
    FT_Done_Face(face_);
  }

  const FaceMetrics& metrics() const override { return metrics_; }
  const FaceDescription& description() const override { return description_; }

  // Lookup and rendering both happen under the mutex. A glyph whose load or render failed is
  // cached as well, as an empty or partly filled Glyph, and is not retried.
  const Glyph& GlyphOf(char32_t codePoint) override {
    std::lock_guard lock(library_->mutex);
    auto it = glyphs_.find(codePoint);
    if (it != glyphs_.end()) return it->second;
    return glyphs_.emplace(codePoint, Render(codePoint)).first->second;
  }

 private:
  Glyph Render(char32_t codePoint) {
    Glyph glyph;
    // A code point the font lacks maps to index 0, which is the font's missing-glyph shape.
    FT_UInt index = FT_Get_Char_Index(face_, codePoint);
    // Hinted for bi-level output, as aliased screen text is.
    if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO) != 0) return glyph;
    FT_GlyphSlot slot = face_->glyph;
    if (description_.syntheticItalic) FT_GlyphSlot_Oblique(slot);
    if (description_.syntheticBold) Embolden(slot);
    // The advance is read before rendering, so a glyph whose render fails still moves the pen,
    // with an empty mask.
    glyph.advance = Pixels26(slot->advance.x);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;
    glyph.left = slot->bitmap_left;
    // bitmap_top counts up from the baseline and top counts down from the line box. With ascent 14
    // and bitmap_top 10, top is 4.
    glyph.top = metrics_.ascent - slot->bitmap_top;
    CopyMask(slot->bitmap, glyph);
    return glyph;
  }

  std::shared_ptr<FreeTypeLibrary> library_;
  FT_Face face_;
  FaceDescription description_;
  FaceMetrics metrics_;
  std::unordered_map<char32_t, Glyph> glyphs_;  // node-based: references stay valid
};

class FreeTypeEngine final : public FontEngine {
 public:
  FreeTypeEngine(std::shared_ptr<FreeTypeLibrary> library, FcConfigPtr config)
      : library_(std::move(library)), config_(std::move(config)) {}

  // The lambda runs inside recent_.Find with the mutex held, so Match and Open reach fontconfig
  // and FreeType under the lock.
  Result<std::shared_ptr<FontFace>> Face(const FaceRequest& request) override {
    std::shared_ptr<FontFace> dropped;  // released after the lock: its destructor takes the lock
    std::lock_guard lock(library_->mutex);
    return recent_.Find(request, [&]() -> Result<std::shared_ptr<FontFace>> {
      const FontMatch* match = nullptr;
      // The pointer refers into matches_, a std::map whose nodes do not move, so it stays valid
      // while later entries are added.
      GB_TRY_ASSIGN(match, Match(request.family, request.bold, request.italic));
      return Open(*match, request.pixelSize);
    }, dropped);
  }

  std::string version() const override {
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library_->library, &major, &minor, &patch);
    return "FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  }

 private:
  // Only successful matches are cached, so a family that failed is searched again on its next
  // request.
  Result<const FontMatch*> Match(const std::string& family, bool bold, bool italic) {
    auto key = std::make_tuple(family, bold, italic);
    auto it = matches_.find(key);
    if (it != matches_.end()) return &it->second;
    FontMatch match;
    GB_TRY_ASSIGN(match, FindFont(family, bold, italic));
    return &matches_.emplace(key, std::move(match)).first->second;
  }

  Result<FontMatch> FindFont(const std::string& family, bool bold, bool italic) {
    FcPatternPtr pattern(FcPatternCreate());
    // An empty family adds no family, which leaves the choice to fontconfig's defaults.
    if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The config and default substitutions fill in the pattern before FcFontMatch compares fonts
    // against it.
    FcConfigSubstitute(config_.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr found(FcFontMatch(config_.get(), pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) {
      return Fail("no font matches \"" + family + "\"");
    }
    FontMatch match;
    match.file = reinterpret_cast<const char*>(file);
    match.description.file = match.file;
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.index);
    FcChar8* foundFamily = nullptr;
    if (FcPatternGetString(found.get(), FC_FAMILY, 0, &foundFamily) == FcResultMatch) {
      match.description.family = reinterpret_cast<const char*>(foundFamily);
    }
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found.get(), FC_SLANT, 0, &slant);
    // Bold is synthesised when the chosen weight is below demibold. Italic is synthesised only
    // when the chosen slant is roman, so an oblique font counts as slanted.
    match.description.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    match.description.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    return match;
  }

  // Each call opens a new FT_Face, and a pixel size below 1 is opened at 1. If setting the size
  // fails, the face is closed before the error is returned.
  Result<std::shared_ptr<FontFace>> Open(const FontMatch& match, int32_t pixelSize) {
    FT_Face face = nullptr;
    if (FT_New_Face(library_->library, match.file.c_str(), match.index, &face) != 0) {
      return Fail("cannot open font file " + match.file);
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, pixelSize))) != 0) {
      FT_Done_Face(face);
      return Fail("font " + match.file + " has no size " + std::to_string(pixelSize));
    }
    // The face holds the library's shared_ptr, so FreeType stays up until the last face is gone.
    return std::shared_ptr<FontFace>(std::make_shared<FreeTypeFace>(library_, face, match.description));
  }

  std::shared_ptr<FreeTypeLibrary> library_;
  FcConfigPtr config_;
  std::map<std::tuple<std::string, bool, bool>, FontMatch> matches_;
  RecentFaces recent_;
};

// An empty list loads the system configuration with its fonts. A non-empty list builds a
// configuration from those files only, and one unreadable file fails the whole load.
Result<FcConfigPtr> LoadConfig(const std::vector<std::string>& fontFiles) {
  if (fontFiles.empty()) {
    FcConfigPtr config(FcInitLoadConfigAndFonts());
    if (!config) return Fail("cannot load the font configuration");
    return config;
  }
  FcConfigPtr config(FcConfigCreate());
  if (!config) return Fail("cannot create a font configuration");
  for (const std::string& file : fontFiles) {
    if (!FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(file.c_str()))) {
      return Fail("cannot read font file " + file);
    }
  }
  return config;
}

}  // namespace

// The config is loaded first. If FreeType fails to start, the shared library object is dropped
// with a null handle, and its destructor skips FT_Done_FreeType.
Result<std::unique_ptr<FontEngine>> MakeFreeTypeFontEngine(std::vector<std::string> fontFiles) {
  FcConfigPtr config;
  GB_TRY_ASSIGN(config, LoadConfig(fontFiles));
  auto library = std::make_shared<FreeTypeLibrary>();
  if (FT_Init_FreeType(&library->library) != 0) return Fail("cannot start FreeType");
  return std::unique_ptr<FontEngine>(std::make_unique<FreeTypeEngine>(std::move(library), std::move(config)));
}

// No font files are passed, so the system's font configuration is used.
Result<std::unique_ptr<FontEngine>> MakeSystemFontEngine() { return MakeFreeTypeFontEngine(); }

}  // namespace gb
