// FontEngine on GDI: the system's font mapper finds the family, GetGlyphOutlineW renders bi-level
// glyphs (GDI's own bold and italic simulations included), the text metrics give the line's
// measures. Code points beyond the Basic Multilingual Plane get the font's missing-glyph shape:
// GetGlyphOutlineW takes one UTF-16 unit.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "backends/win32/imaging/gdi_objects.h"
#include "backends/win32/imaging/win32_imaging.h"
#include "text/recent_faces.h"

namespace gb {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Font files added for this process only; removed when the last engine or face using them ends.
class PrivateFonts {
 public:
  static Result<std::shared_ptr<PrivateFonts>> Add(const std::vector<std::string>& files) {
    auto fonts = std::make_shared<PrivateFonts>();
    for (const std::string& file : files) {
      std::wstring path = Wide(file);
      if (AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) == 0) return Fail("cannot read font file " + file);
      fonts->files_.push_back(std::move(path));
    }
    return fonts;
  }
  PrivateFonts() = default;
  PrivateFonts(const PrivateFonts&) = delete;
  PrivateFonts& operator=(const PrivateFonts&) = delete;
  ~PrivateFonts() {
    for (const std::wstring& path : files_) RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
  }

 private:
  std::vector<std::wstring> files_;
};

// The OS/2 table's weight class and selection bits of the font GDI chose, to tell a real bold or
// italic face from one GDI simulates. Fonts without the table count as real.
struct FaceStyle {
  bool bold = true;
  bool italic = true;
};

FaceStyle FileStyle(HDC dc) {
  constexpr DWORD kOs2Tag = 'O' | 'S' << 8 | '/' << 16 | '2' << 24;
  uint8_t os2[64];
  if (GetFontData(dc, kOs2Tag, 0, os2, sizeof os2) != sizeof os2) return {};
  const unsigned weightClass = os2[4] << 8 | os2[5];
  const unsigned selection = os2[62] << 8 | os2[63];
  return {weightClass >= 600, (selection & 0x0201) != 0};  // italic or oblique
}

// A big-endian 16-bit field of one of the font file's tables; false when the font has no such table.
bool TableField(HDC dc, const char (&tag)[5], DWORD offset, int32_t& value, bool isSigned) {
  const DWORD name = DWORD(uint8_t(tag[0])) | DWORD(uint8_t(tag[1])) << 8 | DWORD(uint8_t(tag[2])) << 16 | DWORD(uint8_t(tag[3])) << 24;
  uint8_t bytes[2];
  if (GetFontData(dc, name, offset, bytes, 2) != 2) return false;
  const int32_t raw = bytes[0] << 8 | bytes[1];
  value = isSigned && raw >= 0x8000 ? raw - 0x10000 : raw;
  return true;
}

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }

// The line's measures as our FreeType engine takes them from the same font file, so text decorates
// alike on both systems: GDI's ascent and descent (the font's Windows ascent and descent), the
// underline from the 'post' table, the strike-out from the 'OS/2' table, scaled by the em size.
FaceMetrics ComputeMetrics(HDC dc, int32_t pixelSize) {
  TEXTMETRICW text{};
  GetTextMetricsW(dc, &text);
  FaceMetrics m;
  m.ascent = text.tmAscent;
  m.descent = text.tmDescent;
  int32_t unitsPerEm = 0, underlinePosition = 0, underlineThickness = 0, strikeSize = 0, strikePosition = 0;
  const bool scalable = TableField(dc, "head", 18, unitsPerEm, false) && unitsPerEm > 0;
  const double scale = scalable ? double(pixelSize) / unitsPerEm : 0.0;
  if (scalable && TableField(dc, "post", 8, underlinePosition, true) && TableField(dc, "post", 10, underlineThickness, true)) {
    m.underlineThickness = std::max(1, RoundToInt(underlineThickness * scale));
    // The table gives the stroke's top; its centre, below the baseline when negative, is half the
    // thickness lower (FreeType's reading of the same table).
    const int32_t centre = underlinePosition - underlineThickness / 2;
    m.underlineTop = m.ascent + RoundToInt(-centre * scale) - m.underlineThickness / 2;
  } else {
    m.underlineThickness = std::max(1, m.descent / 4);
    m.underlineTop = m.ascent + std::max(1, m.descent / 2);
  }
  if (scalable && TableField(dc, "OS/2", 26, strikeSize, true) && TableField(dc, "OS/2", 28, strikePosition, true) && strikeSize > 0) {
    m.strikeOutThickness = std::max(1, RoundToInt(strikeSize * scale));
    m.strikeOutTop = m.ascent - RoundToInt(strikePosition * scale);
  } else {
    m.strikeOutThickness = m.underlineThickness;
    m.strikeOutTop = m.ascent - m.ascent / 3;
  }
  return m;
}

class GdiFace final : public FontFace {
 public:
  GdiFace(std::shared_ptr<PrivateFonts> fonts, MemoryDc dc, GdiObject<HFONT> font, int32_t pixelSize,
          FaceDescription description)
      : fonts_(std::move(fonts)), font_(std::move(font)), dc_(std::move(dc)), selected_(dc_.get(), font_.get()),
        description_(std::move(description)), metrics_(ComputeMetrics(dc_.get(), pixelSize)) {}

  const FaceMetrics& metrics() const override { return metrics_; }
  const FaceDescription& description() const override { return description_; }

  const Glyph& GlyphOf(char32_t codePoint) override {
    std::lock_guard lock(mutex_);
    auto it = glyphs_.find(codePoint);
    if (it != glyphs_.end()) return it->second;
    return glyphs_.emplace(codePoint, Render(codePoint)).first->second;
  }

 private:
  Glyph Render(char32_t codePoint) {
    // Beyond one UTF-16 unit: the default character, which is the font's missing-glyph shape.
    const UINT unit = codePoint <= 0xFFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF) ? codePoint : 0xFFFF;
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(dc_.get(), unit, GGO_BITMAP, &gm, 0, nullptr, &identity);
    Glyph glyph;
    if (size == GDI_ERROR) return glyph;
    glyph.advance = gm.gmCellIncX;
    if (size == 0) return glyph;  // a blank glyph such as a space: its box means nothing
    std::vector<uint8_t> bits(size);
    if (GetGlyphOutlineW(dc_.get(), unit, GGO_BITMAP, &gm, size, bits.data(), &identity) == GDI_ERROR) return glyph;
    glyph.left = gm.gmptGlyphOrigin.x;
    glyph.top = metrics_.ascent - gm.gmptGlyphOrigin.y;
    glyph.width = static_cast<int32_t>(gm.gmBlackBoxX);
    glyph.height = static_cast<int32_t>(gm.gmBlackBoxY);
    // One bit a pixel, first pixel in the high bit, rows padded to four bytes.
    const size_t pitch = ((gm.gmBlackBoxX + 31) / 32) * 4;
    if (pitch * gm.gmBlackBoxY > bits.size()) {
      glyph.width = glyph.height = 0;
      return glyph;
    }
    glyph.mask.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
    for (int32_t y = 0; y < glyph.height; ++y) {
      const uint8_t* row = bits.data() + y * pitch;
      for (int32_t x = 0; x < glyph.width; ++x) {
        if ((row[x >> 3] >> (7 - (x & 7))) & 1) glyph.mask[static_cast<size_t>(y) * glyph.width + x] = 255;
      }
    }
    return glyph;
  }

  std::shared_ptr<PrivateFonts> fonts_;
  GdiObject<HFONT> font_;  // declared before the device context and its selection: freed after them
  MemoryDc dc_;
  Selection selected_;
  FaceDescription description_;
  FaceMetrics metrics_;
  std::mutex mutex_;  // one device context renders the face's glyphs
  std::unordered_map<char32_t, Glyph> glyphs_;  // node-based: references stay valid
};

class GdiEngine final : public FontEngine {
 public:
  explicit GdiEngine(std::shared_ptr<PrivateFonts> fonts) : fonts_(std::move(fonts)) {}

  Result<std::shared_ptr<FontFace>> Face(const FaceRequest& request) override {
    std::shared_ptr<FontFace> dropped;  // released after the lock
    std::lock_guard lock(mutex_);
    return recent_.Find(request, [&] { return Open(request); }, dropped);
  }

  std::string version() const override {
    // The rasteriser comes with the system: its version is the system's.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto* get = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))) : nullptr;
    if (get == nullptr || get(&v) != 0) return "GDI";
    return "GDI " + std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." + std::to_string(v.dwBuildNumber);
  }

 private:
  Result<std::shared_ptr<FontFace>> Open(const FaceRequest& request) {
    LOGFONTW logFont{};
    logFont.lfHeight = -std::max(1, request.pixelSize);  // negative: the em height, not the cell's
    logFont.lfWeight = request.bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = request.italic;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_TT_PRECIS;
    logFont.lfQuality = NONANTIALIASED_QUALITY;
    const std::wstring family = Wide(request.family).substr(0, LF_FACESIZE - 1);
    std::copy(family.begin(), family.end(), logFont.lfFaceName);
    GdiObject<HFONT> font(CreateFontIndirectW(&logFont));
    if (!font) return Fail("no font matches \"" + request.family + "\"");
    MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) return Fail("cannot create a device context for fonts");
    FaceDescription description;
    {
      Selection selected(dc.get(), font.get());
      wchar_t name[LF_FACESIZE] = {};
      const int length = GetTextFaceW(dc.get(), LF_FACESIZE, name);
      if (length <= 0) return Fail("no font matches \"" + request.family + "\"");
      description.family = Utf8(name);
      const FaceStyle style = FileStyle(dc.get());
      description.syntheticBold = request.bold && !style.bold;
      description.syntheticItalic = request.italic && !style.italic;
    }
    return std::shared_ptr<FontFace>(std::make_shared<GdiFace>(fonts_, std::move(dc), std::move(font), std::max(1, request.pixelSize),
                                                                 std::move(description)));
  }

  std::shared_ptr<PrivateFonts> fonts_;
  std::mutex mutex_;
  RecentFaces recent_;
};

}  // namespace

Result<std::unique_ptr<FontEngine>> MakeGdiFontEngine(std::vector<std::string> fontFiles) {
  std::shared_ptr<PrivateFonts> fonts;
  GB_TRY_ASSIGN(fonts, PrivateFonts::Add(fontFiles));
  return std::unique_ptr<FontEngine>(std::make_unique<GdiEngine>(std::move(fonts)));
}

Result<std::unique_ptr<FontEngine>> MakeSystemFontEngine() { return MakeGdiFontEngine(); }

}  // namespace gb
