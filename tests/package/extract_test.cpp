/*
 * Tests ExtractPayload, which copies a payload found at a byte position in an executable into a
 * target file, either as raw bytes or by inflating a zlib stream. The local Extract wrapper
 * records each write size the observer reports, so tests can check how output is chunked. Raw
 * copies write in 512 KiB pieces and leave partial output on failure. Compressed extraction stops
 * at the end of the stream or at the full size, whichever comes first, and every failure case
 * checks that no target file appears.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

#include "package/extract.h"
#include "package/package_fixture.h"

namespace gb {
namespace {

using namespace gb::test;

// Compresses with zlib into a buffer of compressBound size, then trims it to the length actually
// produced; the test fails if compress2 does not return Z_OK.
std::string Deflated(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), level), Z_OK);
  out.resize(size);
  return out;
}

// The returned status, plus the byte count of each write, in order.
struct Extraction {
  Status status;
  std::vector<int64_t> writes;
};

Extraction Extract(const fs::path& exe, const fs::path& target, bool compressed, int64_t position,
                   int64_t stored, int64_t full) {
  Extraction e;
  // The observer is called once per write with that write's byte count.
  ExtractObserver observer{[&](int64_t n) { e.writes.push_back(n); }};
  e.status = ExtractPayload(exe, target, compressed, position, stored, full, observer);
  return e;
}

// 1300000 bytes = 2 x 524288 + 251424, so two full chunks and a remainder. Position 6 skips
// "prefix".
TEST(ExtractRaw, CopiesInChunksOf512KiB) {
  ScratchDir dir;
  const std::string payload = Noise(1300000, 5);
  WriteFile(dir / "exe", "prefix" + payload + "suffix");
  // storedSize plays no part in a raw copy.
  Extraction e = Extract(dir / "exe", dir / "out", false, 6, 99, 1300000);
  ASSERT_TRUE(e.status);
  EXPECT_EQ(e.writes, (std::vector<int64_t>{524288, 524288, 251424}));
  EXPECT_EQ(ReadFile(dir / "out"), payload);
}

TEST(ExtractRaw, SmallPayloadIsOneWriteAndSizeZeroCopiesNothing) {
  ScratchDir dir;
  WriteFile(dir / "exe", Noise(1000, 6));
  // Position 10 and size 500 fit in one chunk, so there is a single write.
  Extraction small = Extract(dir / "exe", dir / "out", false, 10, 0, 500);
  ASSERT_TRUE(small.status);
  EXPECT_EQ(small.writes, (std::vector<int64_t>{500}));
  EXPECT_EQ(ReadFile(dir / "out"), Noise(1000, 6).substr(10, 500));

  // A full size of 0 writes nothing but still creates the target, or truncates an existing one.
  Extraction none = Extract(dir / "exe", dir / "out", false, 10, 0, 0);
  ASSERT_TRUE(none.status);
  EXPECT_TRUE(none.writes.empty());
  EXPECT_TRUE(fs::exists(dir / "out"));
  EXPECT_EQ(fs::file_size(dir / "out"), 0u);  // truncated, not left with the earlier bytes
}

TEST(ExtractRaw, PastTheEndFailsAndLeavesWhatWasWritten) {
  ScratchDir dir;
  WriteFile(dir / "exe", Noise(100, 6));
  // Position 50 plus 51 bytes ends at 101, one past the 100-byte file.
  Extraction e = Extract(dir / "exe", dir / "out", false, 50, 0, 51);
  EXPECT_FALSE(e.status);
  EXPECT_TRUE(fs::exists(dir / "out"));
  EXPECT_FALSE(Extract(dir / "missing", dir / "out2", false, 0, 0, 1).status);
}

TEST(ExtractCompressed, InflatesToTheFullSize) {
  ScratchDir dir;
  // Half noise and half a run of one letter, so the stream holds both hard-to-compress and easily
  // compressed data.
  const std::string payload = Noise(300000, 1) + std::string(300000, 'z');
  const std::string z = Deflated(payload);
  WriteFile(dir / "exe", "stub" + z + "tail");
  Extraction e = Extract(dir / "exe", dir / "out", true, 4, z.size(), payload.size());
  ASSERT_TRUE(e.status) << e.status.message();
  // The inflated output is reported as one write of the full size, not in 512 KiB chunks.
  EXPECT_EQ(e.writes, (std::vector<int64_t>{static_cast<int64_t>(payload.size())}));  // one piece
  EXPECT_EQ(ReadFile(dir / "out"), payload);
}

TEST(ExtractCompressed, ShortStreamOrSmallFullSizeGiveWhatWasProduced) {
  ScratchDir dir;
  const std::string payload = Noise(200000, 2);
  const std::string z = Deflated(payload);
  WriteFile(dir / "exe", z);
  // A want of -1 means the exact length is not fixed, so only a proper, non-empty prefix is
  // checked.
  struct Case { const char* what; int64_t stored; int64_t full; int64_t want; };
  const Case cases[] = {
      {"stream ends before fullSize", static_cast<int64_t>(z.size()), 250000, 200000},
      {"fullSize cuts the stream", static_cast<int64_t>(z.size()), 1000, 1000},
      {"stored bytes run out", static_cast<int64_t>(z.size()) / 2, 200000, -1},
  };
  for (const Case& c : cases) {
    // This overload takes no observer, so write sizes are not checked here.
    Status s = ExtractPayload(dir / "exe", dir / "out", true, 0, c.stored, c.full);
    ASSERT_TRUE(s) << c.what << ": " << s.message();
    const std::string got = ReadFile(dir / "out");
    if (c.want >= 0) {
      EXPECT_EQ(got, payload.substr(0, c.want)) << c.what;
    } else {
      EXPECT_GT(got.size(), 0u) << c.what;
      EXPECT_LT(got.size(), payload.size()) << c.what;
      EXPECT_EQ(got, payload.substr(0, got.size())) << c.what;
    }
  }
}

TEST(ExtractCompressed, NothingInflatedWritesAnEmptyFile) {
  ScratchDir dir;
  const std::string z = Deflated("");
  WriteFile(dir / "exe", z);
  // Both full sizes must replace the stale contents with an empty file.
  for (int64_t full : {0, 100}) {
    WriteFile(dir / "out", "old contents");
    ASSERT_TRUE(ExtractPayload(dir / "exe", dir / "out", true, 0, z.size(), full));
    EXPECT_EQ(ReadFile(dir / "out"), "") << full;
  }
}

TEST(ExtractCompressed, FailuresCreateNoTarget) {
  ScratchDir dir;
  // A broken block header breaks the stream itself; noise is stored as it is, where only the check
  // value at the end reveals a flipped byte.
  std::string text;
  // Lines of text compress into coded blocks, whose type field can then be damaged.
  for (int i = 0; text.size() < 50000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of text\n";
  text.resize(50000);
  const std::string z = Deflated(Noise(50000, 3));
  std::string corrupt = Deflated(text);
  // Byte 2 is the first byte after the two-byte zlib header; its bits 1 and 2 hold the block type,
  // and setting both bits gives type 3.
  corrupt[2] |= 0x06;  // first block's type: 3, which does not exist
  std::string checksum = z;
  // The flip lands in the middle of the stored noise.
  checksum[z.size() / 2] ^= 0x55;
  std::string badHeader = z;
  // A changed first header byte makes the data fail as a zlib stream from the start.
  badHeader[0] = 0x12;
  WriteFile(dir / "corrupt", corrupt);
  WriteFile(dir / "checksum", checksum);
  WriteFile(dir / "header", badHeader);
  WriteFile(dir / "good", z);
  struct Case { const char* what; const char* exe; int64_t position; int64_t stored; int64_t full; };
  // The last five cases check ranges before any inflating happens: a stored range running past the
  // file, a negative position, an impossible or negative full size, and a missing executable.
  const Case cases[] = {
      {"corrupted stream", "corrupt", 0, static_cast<int64_t>(corrupt.size()), 50000},
      {"corrupted stored data", "checksum", 0, static_cast<int64_t>(z.size()), 50000},
      {"not a zlib stream", "header", 0, static_cast<int64_t>(z.size()), 50000},
      {"stored range past the end", "good", 10, static_cast<int64_t>(z.size()), 50000},
      {"negative position", "good", -1, 10, 50000},
      {"impossible full size", "good", 0, 10, 0x7FFFFFFF},
      {"negative full size", "good", 0, 10, -1},
      {"missing file", "missing", 0, 10, 10},
  };
  for (const Case& c : cases) {
    Status s = ExtractPayload(dir / c.exe, dir / "out", true, c.position, c.stored, c.full);
    EXPECT_FALSE(s) << c.what;
    // "out" is never created in this test, so any file found there was left by the failing call.
    EXPECT_FALSE(fs::exists(dir / "out")) << c.what;
  }
}

TEST(ExtractCompressed, UnwritableTargetIsAnError) {
  ScratchDir dir;
  const std::string z = Deflated("abc");
  WriteFile(dir / "exe", z);
  // The target's parent folder does not exist, so opening the target fails.
  EXPECT_FALSE(ExtractPayload(dir / "exe", dir / "no-such-folder" / "out", true, 0, z.size(), 3));
}

}  // namespace
}  // namespace gb
