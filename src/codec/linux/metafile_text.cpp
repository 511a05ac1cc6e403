#include "codec/linux/metafile_text.h"

#include <algorithm>
#include <memory>

#include "text/text.h"

namespace gb {

namespace {

uint32_t Style(const MetaTextRun& run) {
  return (run.bold ? kFontBold : 0) | (run.italic ? kFontItalic : 0) | (run.underline ? kFontUnderline : 0) |
         (run.strikeOut ? kFontStrikeOut : 0);
}

// One painter serves every metafile decode of the process, on whichever thread decodes (a show
// decodes its next picture ahead on a worker while the main thread may decode a background). It
// keeps no state of its own; the engine guards its caches and FreeType with its own lock.
class TextPainter : public MetaTextPainter {
 public:
  explicit TextPainter(std::unique_ptr<FontEngine> engine) : engine_(std::move(engine)) {}

  MetaTextBox Measure(const MetaTextRun& run) override {
    const Result<Font> font = Open(run);
    if (!font) return {};
    const FaceMetrics& m = font->face().metrics();
    return {font->LineWidth(run.utf8), m.ascent, m.descent};
  }

  void Draw(BitmapView canvas, Point at, const MetaTextRun& run) override {
    if (const Result<Font> font = Open(run)) DrawTextSmooth(canvas, at, *font, run.utf8, 0xFFFFFFFFu);
  }

 private:
  // A positive height asks for the whole line's height: the em is that share of it the face's
  // own line has at the same size.
  Result<Font> Open(const MetaTextRun& run) {
    Result<Font> font = Font::OpenAtPixels(*engine_, run.face, run.pixelHeight, Style(run));
    if (!font || !run.lineHeight) return font;
    const int32_t line = font->lineHeight();
    if (line <= 0 || line == run.pixelHeight) return font;
    const int64_t em = (int64_t{run.pixelHeight} * font->pixelSize() + line / 2) / line;
    return Font::OpenAtPixels(*engine_, run.face, static_cast<int32_t>(std::max<int64_t>(em, 1)), Style(run));
  }

  std::unique_ptr<FontEngine> engine_;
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

}  // namespace gb
