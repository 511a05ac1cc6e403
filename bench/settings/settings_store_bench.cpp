// What reading and writing the user's settings costs at start-up and when the panel closes: a
// settings file shared by many savers, read through the TOML store into a package header.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "settings/memory_settings_store.h"
#include "settings/toml_settings_store.h"
#include "settings/user_settings.h"
#include "slideshow/slideshow_order.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

// A settings file with `titles` savers' tables in a fresh folder, removed afterwards.
class SettingsFile {
 public:
  // Builds the fixture: mkdtemp fills in the XXXXXX of the pattern in place, then the store is
  // opened on glimmerbox/settings.toml inside that folder, and the same Settings value is written
  // under "Saver 0" up to "Saver titles-1".
  explicit SettingsFile(int titles) {
    std::string pattern = (fs::temp_directory_path() / "gb-settings-bench-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    store_.emplace(folder_ / "glimmerbox" / "settings.toml");
    Settings s;
    s.Effect.assign("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a");
    for (int i = 0; i < titles; ++i) (void)WriteSettings(*store_, "Saver " + std::to_string(i), s);
  }
  ~SettingsFile() { fs::remove_all(folder_); }
  TomlSettingsStore& store() { return *store_; }

 private:
  fs::path folder_;
  // Held in an optional so the store is built only once folder_ holds the folder mkdtemp made.
  std::optional<TomlSettingsStore> store_;
};

// Reads "Saver 0" from files holding 1 or 50 tables, so the two results show what the other
// savers' tables add to a start-up read.
void BM_ReadUserSettingsFromToml(benchmark::State& state) {
  SettingsFile file(static_cast<int>(state.range(0)));
  PackageStrings strings;
  strings.Title = "Saver 0";
  for (auto _ : state) {
    // A fresh header each iteration, so every read starts from the same default header.
    PackageHeader header;
    Status status = ReadUserSettings(file.store(), header, strings);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_ReadUserSettingsFromToml)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

// Writes a default panel under "Saver 0" each iteration; with 50 tables the other savers' entries
// are present in the same file.
void BM_WriteUserSettingsToToml(benchmark::State& state) {
  SettingsFile file(static_cast<int>(state.range(0)));
  ConfigPanel panel;
  for (auto _ : state) {
    Status status = WriteUserSettings(file.store(), "Saver 0", panel);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_WriteUserSettingsToToml)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

// Runs the same read against the in-memory store, with no file involved, as a baseline for the
// TOML runs.
void BM_ReadUserSettingsFromMemory(benchmark::State& state) {
  MemorySettingsStore store;
  (void)WriteSettings(store, "Saver 0", Settings{});
  PackageStrings strings;
  strings.Title = "Saver 0";
  for (auto _ : state) {
    PackageHeader header;
    Status status = ReadUserSettings(store, header, strings);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_ReadUserSettingsFromMemory)->Unit(benchmark::kMicrosecond);

// Times one ChooseNextCounter call on an order built for 10 and for 10000 items.
void BM_MixedOrderChoice(benchmark::State& state) {
  SlideshowOrder order(static_cast<int32_t>(state.range(0)), 2, false);
  for (auto _ : state) benchmark::DoNotOptimize(order.ChooseNextCounter());
}
BENCHMARK(BM_MixedOrderChoice)->Arg(10)->Arg(10000);

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
