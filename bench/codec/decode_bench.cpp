// Decoding speed of the picture codecs on camera-sized pictures. The item-rendering budget for a
// 12-megapixel JPEG is 250 ms for extraction, decoding, filter and composition together; the
// decode is the largest part, measured here.
//
// The pictures are synthesised (gradients, texture and noise, so that the JPEG compresses about as
// a photograph does) and encoded in memory before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <random>
#include <vector>

#include <libheif/heif.h>

#include "codec/linux/library_codecs.h"
#include "codec/photo_files.h"

namespace gb {
namespace {

using bench::EncodeHeif;
using bench::EncodeJpeg;
using bench::EncodeWebp;
using bench::PhotoLike;

void DecodeLoop(benchmark::State& state, const std::vector<uint8_t>& file, Result<Bitmap32> (*decode)(Bytes, const DecodeOptions&),
                const DecodeOptions& options = {}) {
  for (auto _ : state) {
    Result<Bitmap32> picture = decode(file, options);
    if (!picture.ok()) state.SkipWithError(picture.message().c_str());
    benchmark::DoNotOptimize(picture);
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

const std::vector<uint8_t>& Jpeg12Mp() {
  static const std::vector<uint8_t> file = EncodeJpeg(PhotoLike(4000, 3000), 90);
  return file;
}

// Our own decoders need the set to hand embedded files to; the pictures timed here hold none.
Result<Bitmap32> DecodeOwnBmp(Bytes data, const DecodeOptions& options) {
  static const PictureCodecs codecs = MakeSystemPictureCodecs();
  return DecodeBmp(data, codecs, options);
}

void BM_DecodeJpeg12Mp(benchmark::State& state) {
  DecodeLoop(state, Jpeg12Mp(), DecodeJpeg);
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_DecodeJpeg12Mp)->Unit(benchmark::kMillisecond);

// The same file for a picture shown fitted on a 1920 x 1080 screen: decoded at 1/2 (2000 x 1500).
void BM_DecodeJpeg12MpForFullHd(benchmark::State& state) {
  DecodeLoop(state, Jpeg12Mp(), DecodeJpeg, {.atLeast = {1920, 1080}});
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_DecodeJpeg12MpForFullHd)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same photograph as WebP, HEIC and AVIF, for the picture shown on a 1920 x 1080 screen (WebP
// reduced while decoding; libheif has no reduced decode: its full decode is averaged down to 1/2). The JPEG one above is the yardstick:
// within twice its time is the aim. The HEIF decoders and WebP use threads of their own, so these
// and the JPEG one count the whole process's CPU time.
const std::vector<uint8_t>& Webp12Mp() {
  static const std::vector<uint8_t> file = EncodeWebp(PhotoLike(4000, 3000), 90);
  return file;
}

// The same file at natural size: what the reduced decode saves (the full-size output and, later,
// the cache's resample of it).
void BM_DecodeWebp12Mp(benchmark::State& state) {
  DecodeLoop(state, Webp12Mp(), DecodeWebp);
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_DecodeWebp12Mp)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DecodeWebp12MpForFullHd(benchmark::State& state) {
  DecodeLoop(state, Webp12Mp(), DecodeWebp, {.atLeast = {1920, 1080}});
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_DecodeWebp12MpForFullHd)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void HeifLoop(benchmark::State& state, heif_compression_format format) {
  static std::vector<uint8_t> files[2];
  std::vector<uint8_t>& file = files[format == heif_compression_AV1 ? 1 : 0];
  if (file.empty()) file = EncodeHeif(PhotoLike(4000, 3000), format, 85);
  if (file.empty()) {
    state.SkipWithError("libheif has no encoder for this format");
    return;
  }
  DecodeLoop(state, file, DecodeHeif, {.atLeast = {1920, 1080}});
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}

void BM_DecodeHeic12MpForFullHd(benchmark::State& state) { HeifLoop(state, heif_compression_HEVC); }
BENCHMARK(BM_DecodeHeic12MpForFullHd)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DecodeAvif12MpForFullHd(benchmark::State& state) { HeifLoop(state, heif_compression_AV1); }
BENCHMARK(BM_DecodeAvif12MpForFullHd)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// An office-style enhanced metafile of a 1920 x 1080 frame (96 dpi): a few hundred records of
// filled and outlined rectangles, ellipses, polygons, pens of several widths and a clipped part,
// as charts and diagrams are made of. The budget is 20 ms.
class EmfBuilder {
 public:
  void Record(uint32_t type, std::initializer_list<int32_t> fields) {
    Put(type), Put(8 + 4 * static_cast<uint32_t>(fields.size()));
    for (int32_t f : fields) Put(static_cast<uint32_t>(f));
    ++records_;
  }
  std::vector<uint8_t> Finish(int32_t width, int32_t height) {
    Record(14, {0, 16, 20});  // EOF
    std::vector<uint8_t> header;
    auto put = [&](uint32_t v) { for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    const int32_t frame[4] = {0, 0, width * 2540 / 96, height * 2540 / 96};
    put(1), put(88), put(0), put(0), put(width - 1), put(height - 1);
    for (int32_t f : frame) put(static_cast<uint32_t>(f));
    put(0x464D4520), put(0x10000), put(static_cast<uint32_t>(88 + body_.size())), put(records_ + 1), put(8);
    put(0), put(0), put(0), put(960), put(960), put(254), put(254);
    header.insert(header.end(), body_.begin(), body_.end());
    return header;
  }

 private:
  void Put(uint32_t v) {
    for (int i = 0; i < 4; ++i) body_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> body_;
  uint32_t records_ = 0;
};

std::vector<uint8_t> OfficeEmf() {
  EmfBuilder b;
  std::mt19937 rng(7);
  auto at = [&](int32_t limit) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(limit)); };
  b.Record(39, {1, 0, 0xF0F0F0, 0}), b.Record(37, {1}), b.Record(43, {0, 0, 1920, 1080});  // page
  for (int i = 0; i < 60; ++i) {
    const int32_t x = at(1800), y = at(1000), w = 20 + at(300), h = 20 + at(200);
    b.Record(39, {2, 0, static_cast<int32_t>(rng() & 0xFFFFFF), 0}), b.Record(37, {2});
    b.Record(38, {3, 0, 1 + at(4), 0, static_cast<int32_t>(rng() & 0xFFFFFF)}), b.Record(37, {3});
    switch (i % 4) {
      case 0: b.Record(43, {x, y, x + w, y + h}); break;
      case 1: b.Record(42, {x, y, x + w, y + h}); break;
      case 2: b.Record(44, {x, y, x + w, y + h, 20, 20}); break;
      default: b.Record(3, {x, y, x + w, y + h, 3, x, y + h, x + w / 2, y, x + w, y + h}); break;
    }
    b.Record(27, {x, y}), b.Record(54, {x + w, y + h});
    b.Record(40, {2}), b.Record(40, {3});
  }
  b.Record(33, {}), b.Record(30, {200, 200, 1000, 700});  // SAVEDC, a clipped chart
  for (int i = 0; i < 40; ++i) b.Record(43, {150 + i * 25, 700 - at(500), 170 + i * 25, 720});
  b.Record(34, {-1});
  return b.Finish(1920, 1080);
}

void BM_DecodeOfficeEmfFullHd(benchmark::State& state) {
  static const std::vector<uint8_t> file = OfficeEmf();
  static const PictureCodecs codecs = MakeSystemPictureCodecs();
  for (auto _ : state) {
    Result<Bitmap32> picture = codecs.Decode("emf", file);
    if (!picture.ok() || picture->width() != 1920) state.SkipWithError("EMF did not decode at 1920 x 1080");
    benchmark::DoNotOptimize(picture);
  }
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1e3;
}
BENCHMARK(BM_DecodeOfficeEmfFullHd)->Unit(benchmark::kMillisecond);

// The largest metafiles among the fixtures from real producers (tests/data/metafiles), drawn to
// cover a 1920 x 1080 frame as a show asks. GB_METAFILE_DIR names another folder holding them.
void ProducerMetafileLoop(benchmark::State& state, const char* name) {
  const char* dir = std::getenv("GB_METAFILE_DIR");
  const std::filesystem::path path =
      (dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(__FILE__).parent_path() / "../../tests/data/metafiles") / name;
  Result<std::vector<uint8_t>> file = ReadFileBytes(path);
  if (!file.ok()) {
    state.SkipWithError(file.message().c_str());
    return;
  }
  static const PictureCodecs codecs = MakeSystemPictureCodecs();
  DecodeOptions options;
  options.drawToCover = {1920, 1080};
  const std::string extension = path.extension().string().substr(1);
  for (auto _ : state) {
    Result<Bitmap32> picture = codecs.Decode(extension, *file, options);
    if (!picture.ok() || picture->width() < 1920) state.SkipWithError("metafile did not decode at 1920 x 1080");
    benchmark::DoNotOptimize(picture);
  }
}
void BM_DecodeOfficeWmfStrokesFullHd(benchmark::State& state) { ProducerMetafileLoop(state, "strokes.office.wmf"); }
BENCHMARK(BM_DecodeOfficeWmfStrokesFullHd)->Unit(benchmark::kMillisecond);
void BM_DecodeInkscapeEmfTextFullHd(benchmark::State& state) { ProducerMetafileLoop(state, "text.inkscape.emf"); }
BENCHMARK(BM_DecodeInkscapeEmfTextFullHd)->Unit(benchmark::kMillisecond);

// What any decoder of a 12-megapixel picture pays first: a new, zeroed 48 MB bitmap (fresh pages
// from the system: on some virtual machines this alone is most of the decoding time).
void BM_NewBitmap12Mp(benchmark::State& state) {
  for (auto _ : state) {
    Bitmap32 b(4000, 3000);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_NewBitmap12Mp)->Unit(benchmark::kMillisecond);

// Copying the same 48 MB between bitmaps whose pages are already mapped, for scale.
void BM_Memcpy12Mp(benchmark::State& state) {
  static Bitmap32 a(4000, 3000), b(4000, 3000);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), size_t{4000} * 3000 * 4);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_Memcpy12Mp)->Unit(benchmark::kMillisecond);

void BM_DecodeJpegFullHd(benchmark::State& state) {
  static const std::vector<uint8_t> file = EncodeJpeg(PhotoLike(1920, 1080), 90);
  DecodeLoop(state, file, DecodeJpeg);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_DecodeJpegFullHd)->Unit(benchmark::kMillisecond);

void BM_DecodeBmp24Bit12Mp(benchmark::State& state) {
  static const std::vector<uint8_t> file = EncodeBmp(PhotoLike(4000, 3000));
  DecodeLoop(state, file, DecodeOwnBmp);
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_DecodeBmp24Bit12Mp)->Unit(benchmark::kMillisecond);

void BM_DecodePng12Mp(benchmark::State& state) {
  static const std::vector<uint8_t> file = *EncodePng(PhotoLike(4000, 3000));
  DecodeLoop(state, file, DecodePng);
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_DecodePng12Mp)->Unit(benchmark::kMillisecond);

// The tools write one PNG per painted frame: encoding speed at the screen's size.
void BM_EncodePngFullHd(benchmark::State& state) {
  static const Bitmap32 picture = PhotoLike(1920, 1080);
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(picture));
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_EncodePngFullHd)->Unit(benchmark::kMillisecond);

// The tools' usual frame: the default old (black) and new (white) pictures, half way through.
void BM_EncodePngFullHdTwoTone(benchmark::State& state) {
  Bitmap32 frame(1920, 1080);
  frame.Fill(0xFF000000u);
  for (int32_t y = 0; y < 1080; ++y) std::fill(frame.Row(y), frame.Row(y) + 960 + y / 4, 0xFFFFFFFFu);
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(frame));
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_EncodePngFullHdTwoTone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
