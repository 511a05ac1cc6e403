// Shared helpers for the package tests: a scratch folder per test, whole-file reads and writes, a
// package with one of everything, and byte patches for corrupting packages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "package/reader.h"
#include "package/records.h"
#include "package/writer.h"

namespace gb::test {

namespace fs = std::filesystem;

// A fresh empty folder, removed with its contents at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("gb-") + (info ? info->name() : "test") + "-" + std::to_string(rd());
    path_ = fs::temp_directory_path() / name;
    fs::create_directories(path_);
  }
  // A folder of a fixed name, emptied first: a death test's child process finds the same folder.
  explicit ScratchDir(const std::string& name) : path_(fs::temp_directory_path() / name) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes that do not repeat in short runs, so a shifted copy never matches.
inline std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

inline void Put32(std::string& bytes, int64_t at, int32_t v) {
  StoreI32(reinterpret_cast<uint8_t*>(bytes.data() + at), v);
}
inline int32_t Get32(const std::string& bytes, int64_t at) {
  return LoadI32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}

// A package with one of everything and every string set; payload bytes are distinct per entry.
inline PackageContent FullContent() {
  PackageContent c;
  PackageHeader& h = c.header;
  h.Seconds = 12;
  h.DisplayOrder = 2;
  h.BackColor1 = 0x00102030;
  h.BackColor2 = 0x00405060;
  h.GradientStyle = 7;
  h.BackgroundMode = 3;
  h.RandomColors = 1;
  h.Stretch = 4;
  h.Loop = 1;
  h.PlayOneRandom = 0;
  h.ExitESC = 1;
  h.HideSoundTab = 1;
  h.EffectSpeed = 6;
  h.BackgroundExt = ".jpeg";
  h.OverlayPosition = 5;
  h.OverlaySize = 14;
  h.Reserved160 = -9;

  const char* itemExts[] = {".jpg", ".TIFF", ".png"};
  for (int i = 0; i < 3; ++i) {
    ItemEntry e;
    e.record.Ext = itemExts[i];
    e.record.Caption = "Caption " + std::to_string(i) + " \xC3\xA9";
    e.record.CaptionFont = i == 1 ? "" : "DejaVu Sans";
    e.record.CaptionColor = 0x0000FF00 + i;
    e.record.SizeMode = i - 1;
    e.record.MaskIndex = i == 2 ? 1 : -1;
    e.record.Filter = i;
    e.record.ItemSeconds = 3 * i;
    e.data = PayloadSource::Bytes(Noise(1000 + 37 * i, 10 + i));
    e.compress = i != 1;
    c.items.push_back(e);
  }
  for (int i = 0; i < 2; ++i) {
    MaskEntry e;
    e.record.Format = static_cast<uint8_t>(i + 1);
    e.data = PayloadSource::Bytes(std::string(500 + i, static_cast<char>('a' + i)));
    e.compress = i == 0;
    c.masks.push_back(e);
  }
  const char* melodyExts[] = {".mp3", ".ogg", ".MIDI"};
  for (int i = 0; i < 3; ++i) {
    MelodyEntry e;
    e.record.Ext = melodyExts[i];
    e.data = PayloadSource::Bytes(Noise(300 + i, 40 + i));
    e.compress = i == 2;
    c.melodies.push_back(e);
  }
  c.background = PayloadSource::Bytes(std::string(4000, 'B') + Noise(100, 7));
  c.preview = PayloadSource::Bytes("BM" + Noise(62, 8));
  c.banner = PayloadSource::Bytes(Noise(40, 9));

  int k = 0;
  for (const StringField& f : StringFields()) c.strings.*f.member = std::string(f.name) + " " + std::to_string(k++);
  c.strings.Title = "My \xE2\x80\x9CSaver\xE2\x80\x9D";  // curly quotes exist in Windows-1252
  c.strings.Effect = std::string("\x01\x05\x74", 3);
  return c;
}

// Writes content (after a stub of stubBytes) and returns the file's bytes.
inline std::string Packed(const PackageContent& content, const fs::path& file,
                          const std::string& stubBytes = "") {
  WriteOptions options;
  if (!stubBytes.empty()) {
    options.stub = file.string() + ".stub";
    WriteFile(options.stub, stubBytes);
  }
  Status s = WritePackage(content, file, options);
  EXPECT_TRUE(s) << (s ? "" : s.message());
  return ReadFile(file);
}

}  // namespace gb::test
