// The Windows programs' decoders and glyph source when the system imaging library (WIC decoders,
// GDI metafiles and glyphs) is not part of the build: our own formats only, and a glyph source that
// measures text but draws no shapes, so everything else of a show still runs.
#include <map>
#include <mutex>

#include "codec/picture_codecs.h"
#include "text/font_engine.h"

namespace gb {

void AddLibraryCodecs(PictureCodecs&) {}

namespace {

class BlankFace final : public FontFace {
 public:
  explicit BlankFace(const FaceRequest& request) : description_{request.family, {}, request.bold, request.italic} {
    const int32_t size = request.pixelSize > 0 ? request.pixelSize : 1;
    metrics_.ascent = (size * 4 + 4) / 5;
    metrics_.descent = size - metrics_.ascent;
    metrics_.underlineTop = metrics_.ascent + 1;
    metrics_.strikeOutTop = metrics_.ascent / 2;
    advance_ = (size + 1) / 2;
  }
  const FaceMetrics& metrics() const override { return metrics_; }
  const FaceDescription& description() const override { return description_; }
  const Glyph& GlyphOf(char32_t codePoint) override {
    std::lock_guard lock(mutex_);
    Glyph& glyph = glyphs_[codePoint];
    glyph.advance = advance_;
    return glyph;
  }

 private:
  FaceMetrics metrics_;
  FaceDescription description_;
  int32_t advance_ = 1;
  std::mutex mutex_;
  std::map<char32_t, Glyph> glyphs_;
};

class BlankFontEngine final : public FontEngine {
 public:
  Result<std::shared_ptr<FontFace>> Face(const FaceRequest& request) override {
    return std::shared_ptr<FontFace>(std::make_shared<BlankFace>(request));
  }
  std::string version() const override { return "no glyph source"; }
};

}  // namespace

Result<std::unique_ptr<FontEngine>> MakeSystemFontEngine() {
  return std::unique_ptr<FontEngine>(std::make_unique<BlankFontEngine>());
}

}  // namespace gb
