#include "codec/linux/metafile_text.h"
#include "base/utf8.h"

#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "text/arabic_shaping.h"
#include "text/text.h"

namespace gb {

namespace {

uint32_t Style(const MetaTextRun& run) {
  return (run.bold ? kFontBold : 0) | (run.italic ? kFontItalic : 0) | (run.underline ? kFontUnderline : 0) |
         (run.strikeOut ? kFontStrikeOut : 0);
}

// Which installed family draws each character of a face name: the face's own match where it has
// the character, else the first of fontconfig's fallbacks for that face that has it (the same
// order the desktop's own text uses). Sorted lists and answers are kept for the process's life.
class FallbackFamilies {
 public:
  std::string FamilyFor(const std::string& face, char32_t c) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(face, c);
    if (const auto it = answers_.find(key); it != answers_.end()) return it->second;
    std::string family = face;
    const FcFontSet* fonts = Sorted(face);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
      FcCharSet* charset = nullptr;
      FcChar8* name = nullptr;
      if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, c)) continue;
      // The first font is the face's own match: keep the name asked for, which the engine matches.
      if (i > 0 && FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch) family = reinterpret_cast<const char*>(name);
      break;
    }
    if (answers_.size() < 65536) answers_.emplace(key, family);
    return family;
  }

 private:
  const FcFontSet* Sorted(const std::string& face) {
    if (const auto it = sorted_.find(face); it != sorted_.end()) return it->second;
    FcPattern* pattern = FcPatternCreate();
    if (!face.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    return sorted_.emplace(face, fonts).first->second;
  }

  std::mutex mutex_;
  std::map<std::string, FcFontSet*> sorted_;
  std::map<std::pair<std::string, char32_t>, std::string> answers_;
};

// One painter serves every metafile decode of the process, on whichever thread decodes (a show
// decodes its next picture ahead on a worker while the main thread may decode a background). It
// keeps no state of its own but the fallback answers, under their lock; the engine guards its
// caches and FreeType with its own lock.
class TextPainter : public MetaTextPainter {
 public:
  explicit TextPainter(std::unique_ptr<FontEngine> engine) : engine_(std::move(engine)) {}

  MetaTextBox Measure(const MetaTextRun& run) override {
    const Result<Font> font = Open(run, run.face);
    if (!font) return {};
    const FaceMetrics& m = font->face().metrics();
    int32_t width = 0;
    for (const Segment& s : Segments(run)) {
      if (const Result<Font> f = Open(run, s.family)) width += f->LineWidth(s.utf8);
    }
    return {width, m.ascent, m.descent};
  }

  // Joined Arabic: FreeType draws a glyph per code point, so the joined forms are chosen first.
  std::u32string Shape(std::u32string_view logical, std::vector<size_t>& sources) override { return ShapeArabic(logical, &sources); }

  void Draw(BitmapView canvas, Point at, const MetaTextRun& run) override {
    const Result<Font> font = Open(run, run.face);
    if (!font) return;
    const int32_t ascent = font->face().metrics().ascent;
    for (const Segment& s : Segments(run)) {
      const Result<Font> f = s.family == run.face ? font : Open(run, s.family);
      if (!f) continue;
      // Fallback letters sit on the same baseline as the run's own.
      DrawTextSmooth(canvas, {at.x, at.y + ascent - f->face().metrics().ascent}, *f, s.utf8, 0xFFFFFFFFu);
      at.x += f->LineWidth(s.utf8);
    }
  }

 private:
  struct Segment {
    std::string family;
    std::string utf8;
  };

  // The run split where the family that draws its characters changes.
  std::vector<Segment> Segments(const MetaTextRun& run) {
    std::vector<Segment> out;
    for (char32_t c : DecodeUtf8(run.utf8)) {
      std::string family = c < 0x80 ? run.face : fallback_.FamilyFor(run.face, c);
      if (out.empty() || out.back().family != family) out.push_back({std::move(family), {}});
      AppendUtf8(out.back().utf8, c);
    }
    return out;
  }

  // A positive height asks for the whole line's height: the em is that share of it the face's
  // own line has at the same size.
  Result<Font> Open(const MetaTextRun& run, const std::string& family) {
    Result<Font> font = Font::OpenAtPixels(*engine_, family, run.pixelHeight, Style(run));
    if (!font || !run.lineHeight) return font;
    const int32_t line = font->lineHeight();
    if (line <= 0 || line == run.pixelHeight) return font;
    const int64_t em = (int64_t{run.pixelHeight} * font->pixelSize() + line / 2) / line;
    return Font::OpenAtPixels(*engine_, family, static_cast<int32_t>(std::max<int64_t>(em, 1)), Style(run));
  }

  std::unique_ptr<FontEngine> engine_;
  FallbackFamilies fallback_;
};

}  // namespace

MetaTextPainter* SystemMetaTextPainter() {
  // Never destroyed: a decode left running on a worker when the program exits may still draw text.
  static TextPainter* const painter = []() -> TextPainter* {
    Result<std::unique_ptr<FontEngine>> engine = MakeSystemFontEngine();
    if (!engine) return nullptr;
    return std::make_unique<TextPainter>(std::move(engine).value()).release();
  }();
  return painter;
}

std::string MetaTextFromCharset(std::span<const uint8_t> bytes, uint8_t charset) {
  const int codePage = MetaCodePage(charset);
  const std::vector<uint8_t> copy(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
  if (codePage == 1252 || codePage == 0) return MetaTextFromAnsi(copy);
  const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return MetaTextFromAnsi(copy);
  std::string out(copy.size() * 4 + 4, '\0');
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(copy.data()));
  size_t inLeft = copy.size();
  char* to = out.data();
  size_t toLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1)) break;
    // A byte the code page does not define (or a cut double-byte character) becomes U+FFFD.
    if (toLeft < 3) break;
    std::memcpy(to, "\xEF\xBF\xBD", 3);
    to += 3, toLeft -= 3;
    ++in, --inLeft;
  }
  // Code pages that compose letters with their marks hold the last letter back until flushed.
  iconv(cd, nullptr, nullptr, &to, &toLeft);
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return out;
}

}  // namespace gb
