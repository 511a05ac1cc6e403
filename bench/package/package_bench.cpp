// Package reading and payload extraction.
//
//   ReadPackage/10000 items, data section 1 MB and 1 GB: start-up reads the trailer, strings and
//     tables only, so both must take the same time (the 1 GB section is a hole in a sparse file).
//   ExtractRaw/200 MB: raw extraction throughput (bench/package/extract_vs_cp.sh compares it with cp).
//   ExtractCompressedPeak: peak memory of inflating one payload, measured in a child process,
//     reported as a multiple of the payload's full size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>

#include "package/extract.h"
#include "package/reader.h"
#include "package/records.h"
#include "package/writer.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("glimmerbox-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

struct Cleanup {
  fs::path dir = BenchDir();
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
} cleanup;

std::string Noise(size_t n) {
  std::string s(n, '\0');
  std::mt19937 rng(1);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// A package of `items` items whose payloads fill a data section of dataSize bytes, left as a hole.
fs::path SparsePackage(int items, int64_t dataSize) {
  const fs::path path = BenchDir() / ("sparse-" + std::to_string(items) + "-" + std::to_string(dataSize));
  if (fs::exists(path)) return path;
  std::string tail;
  const int64_t each = dataSize / items;
  for (int i = 0; i < items; ++i) {
    ItemRecord r;
    r.Start = static_cast<int32_t>(i * each);
    r.Size = static_cast<int32_t>(each);
    r.Ext = ".jpg";
    r.Caption = "Picture number " + std::to_string(i);
    r.CaptionFont = "DejaVu Sans";
    std::array<uint8_t, kItemRecordSize> bytes;
    (void)EncodeItemRecord(r, bytes);
    tail.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  PackageStrings strings;
  strings.Title = "Bench";
  strings.AboutText = std::string(2000, 'a');
  const std::string encoded = EncodeStrings(strings).value();
  tail += encoded;
  PackageHeader h;
  h.ItemCount = items;
  h.ItemTableSize = items * static_cast<int32_t>(kItemRecordSize);
  h.DataSize = static_cast<int32_t>(dataSize);
  h.PackageSize = static_cast<int32_t>(dataSize + static_cast<int64_t>(tail.size()) + kTrailerSize);
  std::array<uint8_t, kHeaderSize> header;
  (void)EncodeHeader(h, header);
  tail.append(reinterpret_cast<const char*>(header.data()), header.size());
  tail += kPackageMark;
  { std::ofstream(path, std::ios::binary); }
  fs::resize_file(path, dataSize);  // a hole: no disk space, no writing time
  std::ofstream(path, std::ios::binary | std::ios::app).write(tail.data(), tail.size());
  return path;
}

void BM_ReadPackage(benchmark::State& state) {
  const fs::path path = SparsePackage(10000, state.range(0));
  for (auto _ : state) {
    auto pkg = ReadPackage(path);
    if (!pkg) state.SkipWithError("package did not read");
    benchmark::DoNotOptimize(pkg);
  }
  state.SetLabel(std::to_string(state.range(0) >> 20) + " MiB data section, 10000 items");
}
BENCHMARK(BM_ReadPackage)->Arg(int64_t{1} << 20)->Arg(int64_t{1} << 30)->Unit(benchmark::kMillisecond);

fs::path RawPackage(int64_t size) {
  const fs::path path = BenchDir() / "raw.pkg";
  if (fs::exists(path)) return path;
  PackageContent c;
  ItemEntry e;
  e.record.Ext = ".avi";
  e.data = PayloadSource::Bytes(Noise(size));
  c.items.push_back(std::move(e));
  (void)WritePackage(c, path);
  return path;
}

void BM_ExtractRaw(benchmark::State& state) {
  const fs::path exe = RawPackage(state.range(0));
  const Package pkg = ReadPackage(exe).value();
  const fs::path out = BenchDir() / "raw.out";
  for (auto _ : state) {
    if (!ExtractPayload(exe, out, ItemPayload(pkg.Header, pkg.Items[0]))) state.SkipWithError("failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExtractRaw)->Arg(200 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory of a child process that runs fn, in bytes.
template <typename Fn>
int64_t ChildPeak(Fn fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    fn();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return int64_t{usage.ru_maxrss} * 1024;
}

void BM_ExtractCompressedPeak(benchmark::State& state) {
  const int64_t full = state.range(0);
  const fs::path exe = BenchDir() / "compressed.pkg";
  if (!fs::exists(exe)) {
    PackageContent c;
    ItemEntry e;
    e.record.Ext = ".bmp";
    // Half noise, half runs: a stream that both stores and really compresses.
    e.data = PayloadSource::Bytes(Noise(full / 2) + std::string(full - full / 2, 'x'));
    e.compress = true;
    c.items.push_back(std::move(e));
    (void)WritePackage(c, exe);
  }
  const Package pkg = ReadPackage(exe).value();
  const PayloadRef ref = ItemPayload(pkg.Header, pkg.Items[0]);
  const fs::path out = BenchDir() / "compressed.out";
  double ratio = 0;
  for (auto _ : state) {
    const int64_t base = ChildPeak([] {});
    const int64_t peak = ChildPeak([&] { (void)ExtractPayload(exe, out, ref); });
    ratio = static_cast<double>(peak - base) / static_cast<double>(full);
  }
  state.counters["peak_over_full"] = ratio;
  state.counters["stored_MiB"] = static_cast<double>(ref.storedSize) / (1 << 20);
}
BENCHMARK(BM_ExtractCompressedPeak)->Arg(200 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
