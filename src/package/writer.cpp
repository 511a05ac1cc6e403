/*
 * Builds a saver file from an optional stub program, copied as it stands, followed by the package
 * laid out section by section and its trailer. PackageWriter appends every byte through one
 * position counter, so section offsets and sizes are differences of positions. Payloads stream
 * from memory or from files in chunks, optionally through zlib. WritePackage first sums all
 * payload sizes for progress, writes into a temporary file beside the target, and renames it over
 * the target only when every step succeeded; an earlier return deletes the temporary file.
 */
#include "package/writer.h"

#include <zlib.h>

#include <array>
#include <limits>
#include <memory>
#include <random>

#include "package/file_io.h"

namespace gb {
namespace {

// File payloads pass through one heap buffer of this size, so memory use does not grow with
// payload size.
constexpr int64_t kChunk = 512 * 1024;
constexpr int64_t kMaxI32 = std::numeric_limits<int32_t>::max();

Result<int64_t> SourceSize(const PayloadSource& source) {
  if (source.file.empty()) return static_cast<int64_t>(source.bytes.size());
  std::error_code ec;
  const auto size = std::filesystem::file_size(source.file, ec);
  if (ec) return Fail(PathText(source.file) + ": " + ec.message());
  return static_cast<int64_t>(size);
}

// Feeds a source to a sink in chunks: from its file, or from memory at once.
template <typename Sink>
Status ForEachChunk(const PayloadSource& source, Sink sink) {
  if (source.file.empty()) {
    return sink(std::span(reinterpret_cast<const uint8_t*>(source.bytes.data()), source.bytes.size()));
  }
  auto in = InputFile::Open(source.file);
  if (!in) return in.error();
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
  // Reads exactly the size the opened file reports; a short read is an error, not a smaller
  // payload.
  for (int64_t left = in->size(); left > 0;) {
    const int64_t want = std::min(left, kChunk);
    if (in->ReadSome({chunk.get(), static_cast<size_t>(want)}) != want) {
      return Fail(FileError(source.file, "cannot read"));
    }
    GB_TRY(sink(std::span<const uint8_t>(chunk.get(), want)));
    left -= want;
  }
  return {};
}

class Deflater {
 public:
  // The zeroed z_stream leaves zalloc, zfree and opaque null, which deflateInit takes as zlib's
  // default allocator.
  explicit Deflater(int level) { ok_ = deflateInit(&z_, level) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  // Two copies would both call deflateEnd on the same stream state.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  bool ok() const { return ok_; }
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

struct Stored {
  int64_t stored = 0;  // bytes in the file
  int64_t full = 0;    // bytes of the payload
};

// position_ counts every byte written, the stub included, so positions are file offsets, and
// callers subtract a section's base to get a stored offset. done_ counts payload input only,
// measured against total_ from WritePackage.
class PackageWriter {
 public:
  PackageWriter(OutputFile& file, const WriteOptions& options, int64_t total)
      : file_(file), options_(options), total_(total) {}

  int64_t position() const { return position_; }

  Status Write(std::span<const uint8_t> bytes) {
    GB_TRY(file_.Write(bytes));
    position_ += static_cast<int64_t>(bytes.size());
    return {};
  }
  Status Write(std::string_view bytes) {
    return Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  }

  // Rewrites bytes written earlier (the melody records, once their payloads are placed).
  Status Patch(int64_t position, std::string_view bytes) {
    return file_.WriteAt(position, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  }

  Status CopyStub(const std::filesystem::path& stub) {
    return ForEachChunk(PayloadSource::File(stub), [&](std::span<const uint8_t> c) { return Write(c); });
  }

  // Returns the bytes written (stored) and the payload bytes read (full); for a raw payload they
  // are equal.
  Result<Stored> WritePayload(const PayloadSource& source, bool compress) {
    const int64_t start = position_;
    int64_t full = 0;
    if (!compress) {
      GB_TRY(ForEachChunk(source, [&](std::span<const uint8_t> c) {
        full += static_cast<int64_t>(c.size());
        Progress(c.size());
        return Write(c);
      }));
      return Stored{position_ - start, full};
    }
    Deflater z(options_.compressionLevel);
    if (!z.ok()) return Fail("cannot start the compressor (level " + std::to_string(options_.compressionLevel) + ")");
    GB_TRY(ForEachChunk(source, [&](std::span<const uint8_t> c) {
      full += static_cast<int64_t>(c.size());
      Progress(c.size());
      return Deflate(z, c, Z_NO_FLUSH);
    }));
    // An empty Z_FINISH call flushes what zlib holds and writes the stream trailer. Even an empty
    // payload yields a zlib header and checksum, so a compressed stored size is never 0, the value
    // that marks raw data.
    GB_TRY(Deflate(z, {}, Z_FINISH));
    return Stored{position_ - start, full};
  }

 private:
  // Each round gives zlib a fresh 64 KiB output buffer and writes what it produced. A full buffer
  // means more output may be pending, so the loop repeats; with Z_FINISH it runs until
  // Z_STREAM_END.
  Status Deflate(Deflater& z, std::span<const uint8_t> in, int flush) {
    std::array<uint8_t, 64 * 1024> out;
    z.get()->next_in = const_cast<uint8_t*>(in.data());
    z.get()->avail_in = static_cast<uInt>(in.size());
    int ret = Z_OK;
    do {
      z.get()->next_out = out.data();
      z.get()->avail_out = out.size();
      ret = deflate(z.get(), flush);
      // Z_BUF_ERROR, which zlib returns when a round cannot progress, is not fatal and falls
      // through to the loop test.
      if (ret == Z_STREAM_ERROR) return Fail("compression failed");
      GB_TRY(Write(std::span(out).first(out.size() - z.get()->avail_out)));
    } while (z.get()->avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
    return {};
  }

  void Progress(size_t bytes) {
    done_ += static_cast<int64_t>(bytes);
    if (options_.progress) options_.progress(done_, total_);
  }

  OutputFile& file_;
  const WriteOptions& options_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  int64_t position_ = 0;
};

// The package's offsets and sizes are 32-bit: everything must stay below 2 GiB from its start.
Status CheckRoom(int64_t used, std::string_view what) {
  if (used > kMaxI32 - kTrailerSize) {
    return Fail(std::string(what) + " makes the package larger than 2 GiB, the most it can hold");
  }
  return {};
}

template <typename Record>
Status WriteEntries(PackageWriter& w, const std::vector<PackageEntry<Record>>& entries,
                    std::string_view kind, int64_t base, int64_t packageStart,
                    std::vector<Record>& records) {
  // base is what Start counts from: the package start for items and masks, the music section's
  // start for melodies. packageStart serves only the size check.
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const int64_t start = w.position() - base;
    auto stored = w.WritePayload(e.data, e.compress);
    if (!stored) return Fail(std::string(kind) + " " + std::to_string(i) + ": " + stored.message());
    GB_TRY(CheckRoom(w.position() - packageStart, e.data.name()));
    // The entry's own record supplies the other fields (captions, Ext, mask format); only the
    // three placement fields are replaced.
    Record r = e.record;
    r.Start = static_cast<int32_t>(start);
    r.Size = static_cast<int32_t>(stored->full);
    r.CompressedSize = e.compress ? static_cast<int32_t>(stored->stored) : 0;
    records.push_back(std::move(r));
  }
  return {};
}

// An empty list gives an empty table. Errors name kind and index, as in "item 3: Caption is longer
// than 251 bytes".
template <typename Record, int64_t kSize, typename Encode>
Result<std::string> EncodeTable(const std::vector<Record>& records, std::string_view kind, Encode encode) {
  std::string table(records.size() * kSize, '\0');
  for (size_t i = 0; i < records.size(); ++i) {
    auto* at = reinterpret_cast<uint8_t*>(table.data()) + i * kSize;
    Status s = encode(records[i], std::span<uint8_t, kSize>(at, kSize));
    if (!s) return Fail(std::string(kind) + " " + std::to_string(i) + ": " + s.message());
  }
  return table;
}

Status EncodeMask(const MaskRecord& r, std::span<uint8_t, kMaskRecordSize> out) {
  EncodeMaskRecord(r, out);
  return {};
}

// One optional payload that is a section of its own; sets its stored (and full) size.
Status WriteSection(PackageWriter& w, const std::optional<PayloadSource>& source, bool compress,
                    int64_t packageStart, int32_t& storedSize, int32_t* fullSize = nullptr) {
  // Sizes are reset first so that an absent section records 0; only the background passes
  // fullSize.
  storedSize = 0;
  if (fullSize) *fullSize = 0;
  if (!source) return {};
  auto stored = w.WritePayload(*source, compress);
  if (!stored) return stored.error();
  GB_TRY(CheckRoom(w.position() - packageStart, source->name()));
  storedSize = static_cast<int32_t>(stored->stored);
  if (fullSize) *fullSize = static_cast<int32_t>(stored->full);
  return {};
}

// Everything after the stub. Fills the header's sizes as the sections are written.
Status WriteSections(PackageWriter& w, const PackageContent& c) {
  // Each table is encoded only after its payloads, when their places and sizes are known. Counts
  // and sizes from c.header are overwritten, and its settings are kept.
  PackageHeader h = c.header;
  const int64_t packageStart = w.position();

  std::vector<ItemRecord> items;
  std::vector<MaskRecord> masks;
  GB_TRY(WriteEntries(w, c.items, "item", packageStart, packageStart, items));
  GB_TRY(WriteEntries(w, c.masks, "mask", packageStart, packageStart, masks));
  // DataSize covers item and mask payloads only; preview and banner follow as sections of their
  // own, written raw.
  h.DataSize = static_cast<int32_t>(w.position() - packageStart);
  GB_TRY(WriteSection(w, c.preview, false, packageStart, h.PreviewSize));
  GB_TRY(WriteSection(w, c.banner, false, packageStart, h.BannerSize));

  auto itemTable = EncodeTable<ItemRecord, kItemRecordSize>(items, "item", EncodeItemRecord);
  if (!itemTable) return itemTable.error();
  auto maskTable = EncodeTable<MaskRecord, kMaskRecordSize>(masks, "mask", EncodeMask);
  if (!maskTable) return maskTable.error();
  GB_TRY(w.Write(*itemTable));
  GB_TRY(w.Write(*maskTable));
  GB_TRY(CheckRoom(w.position() - packageStart, "the item table"));
  h.ItemTableSize = static_cast<int32_t>(itemTable->size());
  h.MaskTableSize = static_cast<int32_t>(maskTable->size());

  GB_TRY(WriteSection(w, c.background, true, packageStart, h.BackgroundSize, &h.BackgroundFullSize));

  // The music section starts with its records, which describe the payloads after them: write the
  // room for them first and the records once the payloads' places are known.
  const int64_t musicStart = w.position();
  // Zeros reserve count × 576 bytes, so with two melodies the first payload's Start is 1152. Patch
  // later overwrites them with the encoded records, and MusicSize includes them.
  GB_TRY(w.Write(std::string(c.melodies.size() * kMelodyRecordSize, '\0')));
  std::vector<MelodyRecord> melodies;
  GB_TRY(WriteEntries(w, c.melodies, "melody", musicStart, packageStart, melodies));
  auto melodyTable = EncodeTable<MelodyRecord, kMelodyRecordSize>(melodies, "melody", EncodeMelodyRecord);
  if (!melodyTable) return melodyTable.error();
  GB_TRY(w.Patch(musicStart, *melodyTable));
  h.MusicSize = static_cast<int32_t>(w.position() - musicStart);

  auto strings = EncodeStrings(c.strings);
  if (!strings) return strings.error();
  GB_TRY(w.Write(*strings));
  GB_TRY(CheckRoom(w.position() - packageStart, "the strings"));

  h.ItemCount = static_cast<int32_t>(items.size());
  h.MaskCount = static_cast<int32_t>(masks.size());
  h.MelodyCount = static_cast<int32_t>(melodies.size());
  // With a 100,000-byte stub and 5,000 bytes of sections, PackageSize is 5,174 (trailer included)
  // and ExeSize is 105,174.
  h.PackageSize = static_cast<int32_t>(w.position() + kTrailerSize - packageStart);
  h.ExeSize = w.position() + kTrailerSize;
  std::array<uint8_t, kHeaderSize> header;
  GB_TRY(EncodeHeader(h, header));
  GB_TRY(w.Write(header));
  GB_TRY(w.Write(kPackageMark));
  return {};
}

// Same directory as out, so the final rename stays on one file system. "/x/a.scr" gives
// "/x/.a.scr.<16 hex digits>.part"; suffix holds 16 digits plus the terminator.
std::filesystem::path TemporarySibling(const std::filesystem::path& out) {
  std::random_device rd;
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%08x%08x", rd(), rd());
  std::filesystem::path name = ".";
  name += out.filename();
  name += std::string(".") + suffix + ".part";
  return out.parent_path() / name;
}

// Execute permission wherever read permission is granted, as a compiler's output gets.
void MakeExecutable(const std::filesystem::path& path) {
  using std::filesystem::perms;
  std::error_code ec;
  const perms p = std::filesystem::status(path, ec).permissions();
  if (ec) return;
  perms add = perms::none;
  if ((p & perms::owner_read) != perms::none) add |= perms::owner_exec;
  if ((p & perms::group_read) != perms::none) add |= perms::group_exec;
  if ((p & perms::others_read) != perms::none) add |= perms::others_exec;
  std::filesystem::permissions(path, add, std::filesystem::perm_options::add, ec);
}

// Removes the temporary file unless the write reached its end.
struct RemoveUnlessKept {
  std::filesystem::path path;
  bool keep = false;
  ~RemoveUnlessKept() {
    std::error_code ec;
    if (!keep) std::filesystem::remove(path, ec);
  }
};

}  // namespace

Status WritePackage(const PackageContent& content, const std::filesystem::path& out,
                    const WriteOptions& options) {
  // Sizes are summed before anything is created, so an unreadable source fails before any file
  // exists.
  int64_t total = 0;
  auto add = [&](const PayloadSource& s) -> Status {
    auto n = SourceSize(s);
    if (!n) return n.error();
    total += *n;
    return {};
  };
  for (const auto& e : content.items) GB_TRY(add(e.data));
  for (const auto& e : content.masks) GB_TRY(add(e.data));
  for (const auto& e : content.melodies) GB_TRY(add(e.data));
  for (const auto* s : {&content.background, &content.preview, &content.banner}) {
    if (*s) GB_TRY(add(**s));
  }

  const std::filesystem::path temp = TemporarySibling(out);
  RemoveUnlessKept guard{temp};
  auto file = OutputFile::Create(temp);
  if (!file) return file.error();
  PackageWriter w(*file, options, total);
  if (!options.stub.empty()) GB_TRY(w.CopyStub(options.stub));
  GB_TRY(WriteSections(w, content));
  // The result of Close is checked so that a failure there stops before the rename publishes the
  // file.
  GB_TRY(file->Close());
  if (!options.stub.empty()) MakeExecutable(temp);
  std::error_code ec;
  std::filesystem::rename(temp, out, ec);
  if (ec) return Fail(PathText(out) + ": cannot replace (" + ec.message() + ")");
  // Set only after a successful rename; any earlier return lets the guard delete the temporary
  // file.
  guard.keep = true;
  return {};
}

}  // namespace gb
