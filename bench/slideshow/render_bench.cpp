// Item rendering at 1920 x 1080 on the headless back end:
//   BM_ComposeCachedFrame  a frame for a picture already in the cache: background copy, scaled
//                          draw of a 12-megapixel picture, mask, smooth caption with shadow and box,
//                          overlay box, plain copy to the screen (target: 15 ms or less)
//   BM_FirstShowing        the first showing of a 12-megapixel JPEG: extraction, decoding, mirror
//                          filter, composing (target: 250 ms or less); mode:0 fitted to the screen
//                          (decoded reduced), mode:2 at natural size (decoded whole)
//   BM_LongShowPeakRss     a show of 500 distinct 12-megapixel pictures with the default cache
//                          budget; reports the peak resident memory (target: 700 MiB or less).
//                          mode:2 shows them at natural size (decoded whole: the most memory per
//                          picture), mode:0 fitted (decoded reduced). Run each alone
//                          (--benchmark_filter=LongShowPeakRss/mode:2), as the peak is the process's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/random.h"
#include "codec/picture_codecs.h"
#include "package/reader.h"
#include "package/writer.h"
#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "slideshow/background.h"
#include "slideshow/item_renderer.h"
#include "text/font_engine.h"
#include "trans/trans.h"

namespace gb {
namespace {

constexpr Size kScreen{1920, 1080};
constexpr int32_t kPictureW = 4000, kPictureH = 3000;

// A JPEG with photo-like content: smooth gradients under a fine texture.
std::string MakeJpeg(int32_t w, int32_t h, uint32_t seed) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  uint32_t noise = seed | 1u;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>(noise >> 28) - 8;
      row[x * 3 + 0] = static_cast<unsigned char>(std::clamp(x * 255 / w + n, 0, 255));
      row[x * 3 + 1] = static_cast<unsigned char>(std::clamp(y * 255 / h + n, 0, 255));
      row[x * 3 + 2] = static_cast<unsigned char>(std::clamp(((x ^ y) & 255) / 2 + 64 + n, 0, 255));
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string bytes(reinterpret_cast<char*>(out), outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

// An 8-bit grey BMP mask: a bright ellipse fading to black at the edges.
std::string MakeMaskBmp(int32_t w, int32_t h) {
  const int32_t rowBytes = (w + 3) / 4 * 4;
  std::string s = "BM";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF); };
  const uint32_t offset = 14 + 40 + 1024;
  u32(offset + rowBytes * h); u32(0); u32(offset);
  u32(40); u32(w); u32(h); u16(1); u16(8);
  for (uint32_t v : {0u, 0u, 0u, 0u, 256u, 0u}) u32(v);
  for (uint32_t i = 0; i < 256; ++i) u32(i | i << 8 | i << 16);
  for (int32_t y = h - 1; y >= 0; --y) {
    for (int32_t x = 0; x < rowBytes; ++x) {
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      const double d = dx * dx + dy * dy;
      s += static_cast<char>(x < w ? std::clamp(static_cast<int>((1.0 - d) * 400.0), 0, 255) : 0);
    }
  }
  return s;
}

// A saver run's rendering side, set up as the main window would.
class Rig {
 public:
  Rig(int32_t items, bool withMask, int32_t sizeMode = 0) : engine_(mainThread_, clock_) {
    dir_ = std::filesystem::temp_directory_path() / ("gb-render-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "tmp");
    PackageContent content;
    PackageHeader& h = content.header;
    h.GradientStyle = 3;
    h.BackColor1 = 0x00402010;
    h.BackColor2 = 0x00C08040;
    h.EffectSpeed = 4;
    h.OverlayPosition = 3;
    h.OverlayBackColor = 0x00202020;
    h.OverlaySize = 10;
    ItemEntry item;
    item.record.Ext = ".jpg";
    item.record.SizeMode = sizeMode;
    item.record.Filter = 1;
    item.record.Caption = "Evening light over the harbour\r\nSecond line of the caption";
    item.record.CaptionPosition = 5;
    item.record.CaptionSize = 18;
    item.record.CaptionColor = 0x00FFFFFF;
    item.record.CaptionBackColor = 0x00000000;
    item.record.CaptionSmooth = 1;
    item.record.CaptionShadow = 1;
    item.record.MaskIndex = withMask ? 0 : -1;
    item.data = PayloadSource::Bytes(MakeJpeg(kPictureW, kPictureH, 7));
    content.items.push_back(item);
    MaskEntry mask;
    mask.data = PayloadSource::Bytes(MakeMaskBmp(400, 300));
    mask.compress = true;
    content.masks.push_back(mask);
    const std::filesystem::path exe = dir_ / "saver";
    if (!WritePackage(content, exe).ok()) std::abort();
    Result<Package> pkg = ReadPackage(exe);
    if (!pkg.ok()) std::abort();
    static_cast<Package&>(show_) = std::move(pkg).value();
    // Every item is the same payload, but each has its own cache slot and is decoded on its own:
    // for the cache they are distinct pictures. Filters vary so the slots do not even match.
    for (int32_t i = 1; i < items; ++i) {
      show_.Items.push_back(show_.Items[0]);
      show_.Items.back().Filter = i % 3;
    }
    show_.exeName = exe;
    show_.tempDir = dir_ / "tmp";
    show_.MemImages.Reset(items);
    if (!PaintStartBackground(show_, kScreen, codecs_).ok()) std::abort();
    auto fonts = MakeSystemFontEngine();
    if (!fonts.ok()) std::abort();
    fonts_ = std::move(fonts).value();
    screen_ = std::make_unique<HeadlessScreen>(kScreen.width, kScreen.height);
    window_.Image32.canvas = screen_.get();
    window_.clientSize = kScreen;
    window_.screenSize = kScreen;
    renderer_ = std::make_unique<ItemRenderer>(show_, window_, engine_, *fonts_, codecs_);
  }
  ~Rig() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void ShowItem(int32_t index) {
    window_.NoTransition = true;
    window_.ShownPicture = -1;
    // As the driver does: what was shown goes into the window state, the picture it replaces back
    // to the renderer as its next frame's buffer.
    if (std::optional<ItemShown> shown = renderer_->LoadImage(index, false)) renderer_->Recycle(window_.Take(*shown));
  }
  bool Shown(int32_t index) const { return window_.ShownPicture == index; }
  TMemImageArray& cache() { return show_.MemImages; }

 private:
  PumpMainThread mainThread_;
  VirtualClock clock_;
  std::unique_ptr<HeadlessScreen> screen_;
  TransitionEngine engine_;
  std::filesystem::path dir_;
  Show show_;
  WindowState window_;
  std::unique_ptr<FontEngine> fonts_;
  const PictureCodecs codecs_ = MakeSystemPictureCodecs();
  std::unique_ptr<ItemRenderer> renderer_;
};

void BM_ComposeCachedFrame(benchmark::State& state) {
  Rig rig(1, state.range(0) != 0);
  rig.ShowItem(0);
  if (!rig.Shown(0)) state.SkipWithError("the picture did not show");
  for (auto _ : state) rig.ShowItem(0);
}
BENCHMARK(BM_ComposeCachedFrame)->ArgName("mask")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FirstShowing(benchmark::State& state) {
  Rig rig(1, true, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    rig.cache().Reset(1);
    state.ResumeTiming();
    rig.ShowItem(0);
  }
  if (!rig.Shown(0)) state.SkipWithError("the picture did not show");
}
BENCHMARK(BM_FirstShowing)->ArgName("mode")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Peak resident set size of this process in KiB (VmHWM), or -1.
int64_t PeakRssKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

void BM_LongShowPeakRss(benchmark::State& state) {
  constexpr int32_t kItems = 500;
  for (auto _ : state) {
    Rig rig(kItems, true, static_cast<int32_t>(state.range(0)));
    // Count the peak from here: making the package is not part of the show.
    std::ofstream("/proc/self/clear_refs") << "5";
    for (int32_t i = 0; i < kItems; ++i) {
      rig.ShowItem(i);
      if (!rig.Shown(i)) state.SkipWithError("a picture did not show");
    }
    state.counters["evictions"] = static_cast<double>(rig.cache().evictions());
    state.counters["cache_MiB"] = static_cast<double>(rig.cache().bytesInUse()) / (1 << 20);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
  }
}
BENCHMARK(BM_LongShowPeakRss)->ArgName("mode")->Arg(2)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
