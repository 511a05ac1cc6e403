/*
 * Writes packages with WritePackage and reads them back with ReadPackage, using the fixture's
 * scratch directory and file helpers. The tests check that payloads stream from files with rising
 * progress and optional compression. They check that every kind of failure leaves the earlier
 * output file untouched, with nothing else left beside it. They also check that a stub placed in
 * front makes the output executable by its owner.
 */
#include <gtest/gtest.h>

#include <functional>

#include "package/package_fixture.h"

namespace gb {
namespace {

using namespace gb::test;

TEST(PackageWriter, StreamsPayloadsFromFilesWithProgress) {
  ScratchDir dir;
  const std::string big = Noise(1500000, 4);
  WriteFile(dir / "big.jpg", big);
  WriteFile(dir / "small.png", "tiny");
  PackageContent c;
  // The third member picks storage: false keeps the payload raw (CompressedSize 0), true
  // compresses it (CompressedSize above 0), as checked after reading back.
  c.items.push_back({ItemRecord{}, PayloadSource::File(dir / "big.jpg"), false});
  c.items.push_back({ItemRecord{}, PayloadSource::File(dir / "small.png"), true});
  int64_t last = 0, total = 0, calls = 0;
  WriteOptions options;
  // done must rise strictly on every call; total is kept so the final call can be compared with
  // it.
  options.progress = [&](int64_t done, int64_t all) {
    EXPECT_GT(done, last);
    last = done;
    total = all;
    ++calls;
  };
  ASSERT_TRUE(WritePackage(c, dir / "pkg", options));
  // The total counts raw payload bytes: 1500000 plus the 4 of "tiny".
  EXPECT_EQ(total, 1500004);
  EXPECT_EQ(last, total);
  EXPECT_GE(calls, 3);  // the large file in several chunks
  auto pkg = ReadPackage(dir / "pkg");
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->Items[0].Size, 1500000);
  EXPECT_EQ(pkg->Items[0].CompressedSize, 0);
  EXPECT_EQ(pkg->Items[1].Size, 4);
  EXPECT_GT(pkg->Items[1].CompressedSize, 0);
  // With no stub, the raw first payload sits at the very start of the file.
  EXPECT_EQ(ReadFile(dir / "pkg").substr(0, big.size()), big);
}

TEST(PackageWriter, FailureLeavesTheOldOutputAndNoTemporaryFile) {
  ScratchDir dir;
  WriteFile(dir / "out", "previous saver");
  // Each case spoils an otherwise complete FullContent in exactly one way.
  struct Case { const char* what; std::function<void(PackageContent&, WriteOptions&)> spoil; };
  const Case cases[] = {
      {"missing payload", [&](PackageContent& c, WriteOptions&) {
         c.items.push_back({ItemRecord{}, PayloadSource::File(dir / "missing.jpg"), false});
       }},
      {"missing stub", [&](PackageContent&, WriteOptions& o) { o.stub = dir / "missing-stub"; }},
      {"caption too long", [&](PackageContent& c, WriteOptions&) {
         ItemEntry e;
         e.record.Caption = std::string(300, 'x');
         e.data = PayloadSource::Bytes("x");
         c.items.push_back(e);
       }},
      {"title not Windows-1252", [&](PackageContent& c, WriteOptions&) { c.strings.Title = "\xE4\xB8\xAD"; }},
      {"melody extension too long", [&](PackageContent& c, WriteOptions&) {
         c.melodies.push_back({MelodyRecord{0, 0, 0, ".flacc"}, PayloadSource::Bytes("x"), false});
       }},
      {"bad compression level", [&](PackageContent& c, WriteOptions& o) {
         o.compressionLevel = 42;
         c.background = PayloadSource::Bytes("bg");
       }},
  };
  for (const Case& k : cases) {
    PackageContent c = FullContent();
    WriteOptions o;
    k.spoil(c, o);
    EXPECT_FALSE(WritePackage(c, dir / "out", o)) << k.what;
    EXPECT_EQ(ReadFile(dir / "out"), "previous saver") << k.what;
    size_t entries = 0;
    // Only "out" may remain; a temporary file written beside it would make two entries.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u) << k.what << ": a temporary file was left behind";
  }
}

TEST(PackageWriter, OutputWithAStubIsExecutable) {
  ScratchDir dir;
  // The stub's bytes come first in the output; the package without a stub gets no execute bit.
  Packed(FullContent(), dir / "saver", "stub bytes");
  const auto p = fs::status(dir / "saver").permissions();
  EXPECT_NE(p & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(ReadFile(dir / "saver").substr(0, 10), "stub bytes");
  Packed(FullContent(), dir / "bare");
  EXPECT_EQ(fs::status(dir / "bare").permissions() & fs::perms::owner_exec, fs::perms::none);
}

}  // namespace
}  // namespace gb
