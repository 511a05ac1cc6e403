// An item's turn at 1920 x 1080: the time from the slideshow's tick to the frame being handed to the
// screen (LoadImage of the item; a plain copy stands in for the transition's start, which follows
// at once), for a 12-megapixel photograph fitted to the screen in each of the formats phones and
// cameras write.
//   BM_ItemTurn/format:F/ahead:0  the picture is decoded at its turn (no look-ahead)
//   BM_ItemTurn/format:F/ahead:1  the picture was decoded ahead while the previous item showed
//                                 (the worker has finished before the tick)
// The counter x_jpeg is the time against the JPEG one of the same kind in the same run (JPEG runs
// first): the aim is 2 or less for WebP and HEIC.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "codec/photo_files.h"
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

enum Format : int64_t { kJpeg, kWebp, kHeic, kAvif };

struct FormatFile {
  const char* ext;
  std::vector<uint8_t> bytes;
};

// The photograph in format f, encoded once per run.
const FormatFile& Photo(int64_t f) {
  static std::map<int64_t, FormatFile> files;
  auto it = files.find(f);
  if (it != files.end()) return it->second;
  const Bitmap32 picture = bench::PhotoLike(4000, 3000);
  FormatFile file;
  switch (f) {
    case kJpeg: file = {".jpg", bench::EncodeJpeg(picture, 90)}; break;
    case kWebp: file = {".webp", bench::EncodeWebp(picture, 90)}; break;
    case kHeic: file = {".heic", bench::EncodeHeif(picture, heif_compression_HEVC, 85)}; break;
    default: file = {".avif", bench::EncodeHeif(picture, heif_compression_AV1, 85)}; break;
  }
  return files.emplace(f, std::move(file)).first->second;
}

// Two items, a small one on show and the photograph next, fitted to the screen, with the overlay.
class TurnRig {
 public:
  explicit TurnRig(const FormatFile& photo) : engine_(mainThread_, clock_) {
    dir_ = std::filesystem::temp_directory_path() / ("gb-turn-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "tmp");
    PackageContent content;
    content.header.GradientStyle = 3;
    content.header.BackColor1 = 0x00402010;
    content.header.BackColor2 = 0x00C08040;
    content.header.OverlayPosition = 3;
    content.header.OverlaySize = 10;
    ItemEntry first;
    first.record.Ext = ".jpg";
    first.data = PayloadSource::Bytes(ToString(bench::EncodeJpeg(bench::PhotoLike(64, 48), 90)));
    ItemEntry next;
    next.record.Ext = photo.ext;
    next.record.SizeMode = 0;
    next.data = PayloadSource::Bytes(ToString(photo.bytes));
    content.items = {first, next};
    const std::filesystem::path exe = dir_ / "saver";
    if (!WritePackage(content, exe).ok()) std::abort();
    Result<Package> pkg = ReadPackage(exe);
    if (!pkg.ok()) std::abort();
    static_cast<Package&>(show_) = std::move(pkg).value();
    show_.exeName = exe;
    show_.tempDir = dir_ / "tmp";
    show_.MemImages.Reset(2);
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
  ~TurnRig() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The small item on show and the photograph out of the cache, decoded ahead when asked.
  void PrepareTurn(bool ahead) {
    show_.MemImages.Reset(2);
    ShowItem(0);
    if (!ahead) return;
    renderer_->PrefetchItem(1);
    std::shared_future<void> finished = renderer_->prefetch().WorkerFinished();
    if (finished.valid()) finished.wait();
  }
  void ShowItem(int32_t index) {
    window_.NoTransition = true;
    // As the driver does: what was shown goes into the window state, the picture it replaces back
    // to the renderer as its next frame's buffer.
    if (std::optional<ItemShown> shown = renderer_->LoadImage(index, false)) renderer_->Recycle(window_.Take(*shown));
  }
  bool Shown(int32_t index) const { return window_.ShownPicture == index; }

 private:
  static std::string ToString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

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

void BM_ItemTurn(benchmark::State& state) {
  static std::map<bool, double> jpegSeconds;  // the JPEG turn of each kind, for the ratio
  const int64_t format = state.range(0);
  const bool ahead = state.range(1) != 0;
  const FormatFile& photo = Photo(format);
  if (photo.bytes.empty()) {
    state.SkipWithError("libheif has no encoder for this format");
    return;
  }
  TurnRig rig(photo);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.PrepareTurn(ahead);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rig.ShowItem(1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    if (!rig.Shown(1)) state.SkipWithError("the picture did not show");
  }
  const double mean = state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0;
  if (format == kJpeg) jpegSeconds[ahead] = mean;
  if (jpegSeconds.count(ahead) && jpegSeconds[ahead] > 0) state.counters["x_jpeg"] = mean / jpegSeconds[ahead];
}
BENCHMARK(BM_ItemTurn)
    ->ArgNames({"format", "ahead"})
    ->ArgsProduct({{kJpeg, kWebp, kHeic, kAvif}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb
