// A saver run on the headless back end for slideshow tests: a package written from content the
// test describes, read into a Show, an ItemRenderer on headless screens, and the transition engine
// bound to a pumped main thread and a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/random.h"
#include "codec/picture_codecs.h"
#include "package/reader.h"
#include "package/writer.h"
#include "backends/headless/headless_desktop.h"
#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "raster/draw.h"
#include "raster/golden.h"
#include "slideshow/background.h"
#include "slideshow/item_renderer.h"
#include "support/distinct_picture.h"
#include "text/freetype/freetype_font_engine.h"
#include "trans/trans.h"

namespace gb::test {

inline constexpr const char* kTestFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The background colour of the fixture's packages (0x00BBGGRR) and its pixel.
inline constexpr uint32_t kBackColor = 0x00604020;
inline constexpr Pixel kBackPixel = ColorToPixel(kBackColor);

inline void PutU16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

// A bottom-up BMP file: 8 bits per pixel with a grey palette (levels[y * w + x]), or 32 bits per
// pixel with the fourth byte written as given.
inline std::string BmpFile(int32_t w, int32_t h, int bits, const std::vector<uint32_t>& pixels) {
  const int32_t rowBytes = ((w * bits / 8) + 3) / 4 * 4;
  const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
  const uint32_t offset = 14 + 40 + paletteBytes;
  std::string s = "BM";
  PutU32(s, offset + rowBytes * h);
  PutU32(s, 0);
  PutU32(s, offset);
  for (uint32_t v : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)}) PutU32(s, v);
  PutU16(s, 1);
  PutU16(s, bits);
  for (int i = 0; i < 6; ++i) PutU32(s, i == 4 && bits == 8 ? 256 : 0);
  for (uint32_t i = 0; i < paletteBytes / 4; ++i) PutU32(s, i | i << 8 | i << 16);
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = pixels[y * w + x];
      if (bits == 8) row += static_cast<char>(p & 0xFF);
      else PutU32(row, p);
    }
    row.resize(rowBytes, '\0');
    s += row;
  }
  return s;
}

inline std::string PngFile(const Bitmap32& picture, PngAlpha alpha = PngAlpha::kDrop) {
  auto bytes = EncodePng(picture, alpha);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The opaque picture a decoder gives back for pixels written to an opaque file.
inline Bitmap32 Opaque(Bitmap32 b) {
  SetAlpha(b, 255);
  return b;
}

inline ItemEntry PictureItem(const Bitmap32& picture, int32_t sizeMode = -1) {
  ItemEntry e;
  e.record.Ext = ".png";
  e.record.SizeMode = sizeMode;
  e.data = PayloadSource::Bytes(PngFile(picture));
  return e;
}

class ShowFixture : public testing::Test {
 protected:
  ShowFixture() : engine_(mainThread_, clock_) {
    dir_ = std::filesystem::temp_directory_path() /
           ("gb-render-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
    std::filesystem::create_directories(dir_ / "tmp");
    show.tempDir = dir_ / "tmp";
    auto fonts = MakeFreeTypeFontEngine({kTestFont});
    EXPECT_TRUE(fonts.ok());
    if (fonts.ok()) fonts_ = std::move(fonts).value();
    PackageHeader& h = content.header;
    h.Seconds = 5;
    h.EffectSpeed = 4;
    h.GradientStyle = 1;
    h.BackColor1 = static_cast<int32_t>(kBackColor);
    h.BackColor2 = static_cast<int32_t>(kBackColor);
    h.OverlayTransparent = 1;
    h.OverlaySize = 8;
    Random::Shared().Seed(12345);
  }
  ~ShowFixture() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Writes `content` as a package, reads it into the show, paints the background and makes the
  // renderer on a primary screen of `client` size (and a second one with twoScreens).
  void Load(Size client = {64, 48}, bool twoScreens = false) {
    const std::filesystem::path exe = dir_ / "saver";
    Status written = WritePackage(content, exe);
    ASSERT_TRUE(written.ok()) << written.message();
    Result<Package> pkg = ReadPackage(exe);
    ASSERT_TRUE(pkg.ok()) << pkg.message();
    static_cast<Package&>(show) = std::move(pkg).value();
    show.exeName = exe;
    show.tempDir = dir_ / "tmp";
    show.MemImages.Reset(static_cast<int32_t>(show.Items.size()));
    Result<uint32_t> windowColor = PaintStartBackground(show, client, codecs_);
    ASSERT_TRUE(windowColor.ok()) << windowColor.message();

    primary_ = std::make_unique<HeadlessScreen>(client.width, client.height);
    window.Image32.canvas = primary_.get();
    if (twoScreens) {
      second_ = std::make_unique<HeadlessScreen>(client.width, client.height);
      window.SecondImage.canvas = second_.get();
      window.MultiMonitor = true;
    }
    window.clientSize = client;
    window.screenSize = client;
    window.NoTransition = true;
    renderer_ = std::make_unique<ItemRenderer>(show, window, engine_, *fonts_, codecs_, &desktop);
    renderer_->SetRestartTimer([this] { ++restarts; });
  }

  ItemRenderer& renderer() { return *renderer_; }
  HeadlessScreen& primary() { return *primary_; }
  HeadlessScreen& second() { return *second_; }
  FontEngine& fonts() { return *fonts_; }
  TransitionEngine& engine() { return engine_; }
  const PictureCodecs& codecs() const { return codecs_; }
  // A format added to the fixture's codecs before Load (a later one takes over its extensions).
  void AddFormat(PictureFormat format) { codecs_.Add(std::move(format)); }
  // The renderer's end, as the driver's at shutdown.
  void DestroyRenderer() { renderer_.reset(); }
  const std::filesystem::path& tempDir() const { return show.tempDir; }

  // Shows item index, takes what was shown into the window state as the driver does (a clip is
  // left unplayed: it is returned) and lets any transition it started run to its end.
  std::optional<ItemShown> ShowItem(int32_t index, bool desktopStart = false) {
    const int restartsBefore = restarts;
    std::optional<ItemShown> shown = renderer_->LoadImage(index, desktopStart);
    if (shown && shown->kind != ItemShown::Kind::Clip) renderer_->Recycle(window.Take(*shown));
    // A started worker cannot end before the main thread serves its paints, so a transition is
    // still busy here; its end is the restart handler, which the worker posts after cleaning up.
    if (engine_.TransBusy.load()) mainThread_.RunUntil([&] { return restarts > restartsBefore; });
    return shown;
  }

  // A frame of the client size holding the painted background.
  Bitmap32 BackgroundFrame() const { return show.BackgroundBitmap; }

  PackageContent content;
  Show show;
  WindowState window;
  HeadlessDesktop desktop;
  int restarts = 0;

 private:
  static int& Counter() {
    static int n = 0;
    return n;
  }

  // The screens outlive the engine, whose end stops any transition still painting on them.
  PumpMainThread mainThread_;
  VirtualClock clock_;
  std::unique_ptr<HeadlessScreen> primary_;
  std::unique_ptr<HeadlessScreen> second_;
  TransitionEngine engine_;
  std::filesystem::path dir_;
  std::unique_ptr<FontEngine> fonts_;
  PictureCodecs codecs_ = MakeSystemPictureCodecs();
  std::unique_ptr<ItemRenderer> renderer_;
};

}  // namespace gb::test
