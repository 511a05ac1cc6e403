/*
 * Turns the trailer at the end of the file into a header, checks its layout before any position
 * derived from it is used, then reads the strings and the three record tables. LayoutProblem and
 * the table checks guarantee that each later offset and size stays inside the file. Every failure
 * goes through Corrupt, which keeps the detailed cause in reason_ and returns the one fixed
 * package error. All reads go through the shared PackageSource, the same handle ExtractPayload
 * later uses. The PayloadRef builders convert records into the absolute position and sizes that
 * extraction takes.
 */
#include "package/reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/path_text.h"
#include "base/random.h"

namespace gb {
namespace {

std::string Named(std::string_view what, size_t index) {
  return std::string(what) + " " + std::to_string(index);
}

// Empty when the header's sections fit the file; else what is wrong. All sums are 64-bit.
std::string LayoutProblem(const PackageHeader& h) {
  // These two checks keep packageStart = ExeSize - PackageSize between 0 and the start of the
  // trailer.
  if (h.PackageSize < kTrailerSize) return "PackageSize is smaller than the trailer";
  if (h.PackageSize > h.ExeSize) return "PackageSize is larger than the file";
  const struct { std::string_view name; int32_t value; } sections[] = {
      {"DataSize", h.DataSize},           {"PreviewSize", h.PreviewSize},
      {"BannerSize", h.BannerSize},       {"ItemTableSize", h.ItemTableSize},
      {"MaskTableSize", h.MaskTableSize}, {"BackgroundSize", h.BackgroundSize},
      {"MusicSize", h.MusicSize},
  };
  // The int32 section sizes are summed in 64 bits, so even seven maximal values cannot overflow.
  int64_t sum = kTrailerSize;
  for (const auto& s : sections) {
    if (s.value < 0) return std::string(s.name) + " is negative";
    sum += s.value;
  }
  // The strings section is whatever remains, PackageSize - sum, so once this passes it may be
  // empty but is never negative.
  if (sum > h.PackageSize) return "the sections are longer than PackageSize";
  const struct { std::string_view name; int32_t count; int64_t recordSize; int32_t room; } tables[] = {
      {"ItemCount", h.ItemCount, kItemRecordSize, h.ItemTableSize},
      {"MaskCount", h.MaskCount, kMaskRecordSize, h.MaskTableSize},
      {"MelodyCount", h.MelodyCount, kMelodyRecordSize, h.MusicSize},
  };
  for (const auto& t : tables) {
    if (t.count < 0) return std::string(t.name) + " is negative";
    // The product is 64-bit because recordSize is, so a large count cannot wrap to a small value.
    if (t.count * t.recordSize > t.room) return std::string(t.name) + " records overrun their section";
  }
  // The background is checked only when present; a BackgroundSize of 0 leaves its full size
  // unchecked.
  if (h.BackgroundSize > 0 &&
      (h.BackgroundFullSize < 0 || h.BackgroundFullSize > MaxInflatedSize(h.BackgroundSize))) {
    return "BackgroundFullSize is impossible for its compressed size";
  }
  return {};
}

// Empty when the payload lies inside its section [0, sectionSize) with a sane size.
std::string PayloadProblem(int32_t start, int32_t size, int32_t compressedSize, int64_t sectionSize) {
  if (size < 0 || compressedSize < 0) return "has a negative size";
  // The bytes the payload occupies in the file are its compressed size when it is compressed, else
  // its full size. Example: start 100, size 50, compressedSize 0 in a section of 120 bytes gives
  // 150 > 120, so it is refused.
  const int64_t stored = compressedSize > 0 ? compressedSize : size;
  // The widening to int64_t keeps start + stored from overflowing int32.
  if (start < 0 || int64_t{start} + stored > sectionSize) return "lies outside its section";
  if (compressedSize > 0 && size > MaxInflatedSize(compressedSize)) {
    return "claims an impossible inflated size";
  }
  return {};
}

template <typename Record>
std::string TableProblem(std::string_view what, const std::vector<Record>& records, int64_t sectionSize) {
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // Stops at the first bad record; the reported index counts from 0.
    std::string problem = PayloadProblem(r.Start, r.Size, r.CompressedSize, sectionSize);
    if (!problem.empty()) return Named(what, i) + " " + problem;
  }
  return {};
}

}  // namespace

PackageLayout LayoutOf(const PackageHeader& h) {
  PackageLayout l;
  // The package occupies the end of the file. Example: ExeSize 10000, PackageSize 3000 and
  // DataSize 1000 give packageStart 7000 and previewStart 8000.
  l.packageStart = h.ExeSize - h.PackageSize;
  l.previewStart = l.packageStart + h.DataSize;
  l.bannerStart = l.previewStart + h.PreviewSize;
  l.itemTableStart = l.bannerStart + h.BannerSize;
  l.maskTableStart = l.itemTableStart + h.ItemTableSize;
  l.backgroundStart = l.maskTableStart + h.MaskTableSize;
  l.musicStart = l.backgroundStart + h.BackgroundSize;
  l.stringsStart = l.musicStart + h.MusicSize;
  l.trailerStart = h.ExeSize - kTrailerSize;
  return l;
}

namespace {
PayloadRef RecordPayload(int64_t base, int32_t start, int32_t size, int32_t compressedSize) {
  const bool compressed = compressedSize > 0;
  // Example: base 7000, Start 40, Size 900, CompressedSize 300 gives {true, 7040, 300, 900}; with
  // CompressedSize 0 it gives {false, 7040, 900, 900}.
  return {compressed, base + start, compressed ? compressedSize : size, size};
}
}  // namespace

PayloadRef ItemPayload(const PackageHeader& h, const ItemRecord& r) {
  // Item and mask starts are relative to the data section, melody starts to the music section,
  // matching the section sizes TableProblem checks them against.
  return RecordPayload(LayoutOf(h).packageStart, r.Start, r.Size, r.CompressedSize);
}
PayloadRef MaskPayload(const PackageHeader& h, const MaskRecord& r) {
  return RecordPayload(LayoutOf(h).packageStart, r.Start, r.Size, r.CompressedSize);
}
PayloadRef MelodyPayload(const PackageHeader& h, const MelodyRecord& r) {
  return RecordPayload(LayoutOf(h).musicStart, r.Start, r.Size, r.CompressedSize);
}
PayloadRef BackgroundPayload(const PackageHeader& h) {
  return {true, LayoutOf(h).backgroundStart, h.BackgroundSize, h.BackgroundFullSize};
}
PayloadRef PreviewPayload(const PackageHeader& h) {
  return {false, LayoutOf(h).previewStart, h.PreviewSize, h.PreviewSize};
}

// Example: 10 stored bytes may claim at most 10 * 1032 + 64 = 10384 bytes.
int64_t MaxInflatedSize(int64_t storedSize) { return storedSize * 1032 + 64; }

Result<PackageReader> PackageReader::Open(const std::filesystem::path& exe) {
  auto file = InputFile::Open(exe);
  if (!file) return file.error();
  return PackageReader(std::move(file).value());
}

Status PackageReader::Corrupt(std::string why) {
  // Only reason_ keeps the detail, so IsPackageError holds for every error that comes from here.
  reason_ = PathText(source_->path()) + ": " + why;
  return Fail(std::string(kPackageErrorText));
}

Status PackageReader::ReadAt(int64_t position, std::span<uint8_t> bytes) {
  // The lock in Use makes these reads take turns with extractions that use the same handle.
  return source_->Use([&](InputFile& file) { return file.ReadAt(position, bytes); });
}

Status PackageReader::ReadTrailer(PackageHeader& header) {
  const int64_t size = source_->size();
  // Checked first so that size - kTrailerSize below cannot be negative.
  if (size < kTrailerSize) return Corrupt("the file is shorter than a package trailer");
  std::array<uint8_t, kTrailerSize> trailer;
  if (!ReadAt(size - kTrailerSize, trailer)) return Corrupt("cannot read the trailer");
  if (std::memcmp(trailer.data() + kHeaderSize, kPackageMark.data(), kMarkSize) != 0) {
    return Corrupt("no package (the file does not end with the package mark)");
  }
  header = DecodeHeader(std::span(trailer).first<kHeaderSize>());
  // The stored ExeSize is replaced by the real size before validation, so every position is
  // derived from the file as it actually is.
  header.ExeSize = size;
  std::string problem = LayoutProblem(header);
  if (!problem.empty()) return Corrupt(std::move(problem));
  return {};
}

Status PackageReader::ReadHead(Package& pkg) {
  GB_TRY(ReadTrailer(pkg.Header));
  // Source is set before the strings are read, so it is present even when the strings fail.
  pkg.Source = source_;
  return ReadStrings(pkg, LayoutOf(pkg.Header));
}

Status PackageReader::ReadStrings(Package& pkg, const PackageLayout& layout) {
  // The strings can never need more than sixteen full-length strings, whatever the section's size.
  constexpr int64_t kMostStringBytes = kStringCount * (2 + 0xFFFF);
  // The section length is non-negative because LayoutProblem passed; any bytes beyond the cap are
  // never read.
  std::vector<uint8_t> bytes(std::min(layout.trailerStart - layout.stringsStart, kMostStringBytes));
  if (!ReadAt(layout.stringsStart, bytes)) return Corrupt("cannot read the strings");
  size_t at = 0;
  for (const StringField& f : StringFields()) {
    // Each string is a 2-byte length followed by that many bytes; the checks subtract from the
    // size, and at never exceeds it, so no sum can overflow.
    if (bytes.size() - at < 2) return Corrupt(std::string(f.name) + " runs past the strings section");
    const size_t n = LoadU16(&bytes[at]);
    at += 2;
    if (bytes.size() - at < n) return Corrupt(std::string(f.name) + " runs past the strings section");
    std::string_view raw(reinterpret_cast<const char*>(&bytes[at]), n);
    // Effect keeps its raw bytes; every other string is converted from Windows-1252 to UTF-8.
    pkg.Strings.*f.member = f.member == &PackageStrings::Effect ? std::string(raw) : Win1252ToUtf8(raw);
    at += n;
  }
  return {};
}

template <typename Record, int64_t kSize, typename Decode>
Status PackageReader::ReadTable(int64_t start, int32_t count, std::vector<Record>& out, Decode decode) {
  constexpr int64_t kBlockRecords = 2048;
  // The buffer holds at most 2048 records whatever the count; a count of 0 gives an empty buffer
  // and no read.
  std::vector<uint8_t> block(std::min<int64_t>(count, kBlockRecords) * kSize);
  out.clear();
  // The count was checked against its section by LayoutProblem, so this reservation is bounded by
  // the file's size.
  out.reserve(count);
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min<int64_t>(count - done, kBlockRecords);
    // Example: a count of 5000 reads blocks of 2048, 2048 and 904 records, each starting at start
    // + done * kSize.
    if (!ReadAt(start + done * kSize, std::span(block).first(n * kSize))) {
      return Corrupt("cannot read a table");
    }
    for (int64_t k = 0; k < n; ++k) {
      out.push_back(decode(std::span<const uint8_t, kSize>(block.data() + k * kSize, kSize)));
    }
    done += n;
  }
  return {};
}

Status PackageReader::ReadTables(Package& pkg) {
  const PackageHeader& h = pkg.Header;
  const PackageLayout layout = LayoutOf(h);
  GB_TRY((ReadTable<ItemRecord, kItemRecordSize>(layout.itemTableStart, h.ItemCount, pkg.Items,
                                                 DecodeItemRecord)));
  GB_TRY((ReadTable<MaskRecord, kMaskRecordSize>(layout.maskTableStart, h.MaskCount, pkg.Masks,
                                                 DecodeMaskRecord)));
  GB_TRY((ReadTable<MelodyRecord, kMelodyRecordSize>(layout.musicStart, h.MelodyCount, pkg.Melodies,
                                                     DecodeMelodyRecord)));
  // Payloads are checked only once all three tables are read; item and mask starts are measured
  // against DataSize, melody starts against MusicSize.
  for (std::string problem : {TableProblem("item", pkg.Items, h.DataSize),
                              TableProblem("mask", pkg.Masks, h.DataSize),
                              TableProblem("melody", pkg.Melodies, h.MusicSize)}) {
    if (!problem.empty()) return Corrupt(std::move(problem));
  }
  pkg.MelodyIndex = 0;
  return {};
}

Result<PackageHeader> ReadTrailer(const std::filesystem::path& exe, std::string* reason) {
  auto reader = PackageReader::Open(exe);
  if (!reader) {
    if (reason) *reason = reader.message();
    return reader.error();
  }
  PackageHeader header;
  Status read = reader->ReadTrailer(header);
  // reason_ is set only by Corrupt, so after a success the copied reason is empty.
  if (reason) *reason = reader->reason();
  if (!read) return read.error();
  return header;
}

void ReducePlayOneRandom(Package& pkg) {
  PackageHeader& h = pkg.Header;
  // The smaller of the header's count and the array's length, so k never indexes past the array
  // even when the header's count has been changed.
  const auto count = static_cast<int32_t>(std::min<int64_t>(h.MelodyCount, pkg.Melodies.size()));
  if (h.PlayOneRandom == 0 || count <= 1) return;
  const int32_t k = RandomInt(count);
  // Only entry 0 is overwritten; the other entries stay in place, and MelodyCount 1 makes only the
  // first one play.
  pkg.Melodies[0] = pkg.Melodies[k];
  h.MelodyCount = 1;
}

Result<Package> ReadPackage(const std::filesystem::path& exe, bool settingsOnly, std::string* reason) {
  auto reader = PackageReader::Open(exe);
  if (!reader) {
    if (reason) *reason = reader.message();
    return reader.error();
  }
  Package pkg;
  Status read = reader->ReadHead(pkg);
  // With settingsOnly the tables are skipped, and ReducePlayOneRandom runs only when the tables
  // were read successfully.
  if (read && !settingsOnly) {
    read = reader->ReadTables(pkg);
    if (read) ReducePlayOneRandom(pkg);
  }
  if (reason) *reason = reader->reason();
  if (!read) return read.error();
  return pkg;
}

}  // namespace gb
