#include "package/extract.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/path_text.h"
#include "package/file_io.h"

namespace gb {
namespace {

// An inflater that is always released.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&z_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream* operator->() { return &z_; }
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

// Inflates storedSize bytes at position into out (room for fullSize bytes); returns the number of
// bytes produced. A stream that ends early, or stored bytes that run out, simply produce less.
// Once fullSize bytes are out, the stream is still run to its end when it ends there, so a
// corruption that only its check value reveals is caught too.
Result<int64_t> Inflate(InputFile& in, int64_t position, int64_t storedSize, uint8_t* out,
                        int64_t fullSize) {
  Inflater z;
  if (!z.ok()) return Fail("cannot start the inflater");
  GB_TRY(in.Seek(position));
  std::vector<uint8_t> block(static_cast<size_t>(std::min(storedSize, kInflateBlockSize)));
  int64_t unread = storedSize;
  int64_t produced = 0;
  uint8_t probe = 0;  // the one byte past fullSize that tells whether the stream goes on
  for (;;) {
    if (z->avail_in == 0) {
      if (unread == 0) break;  // input exhausted
      const int64_t want = std::min<int64_t>(unread, block.size());
      if (in.ReadSome(std::span(block).first(want)) != want) {
        return Fail(PathText(in.path()) + ": cannot read a compressed payload");
      }
      unread -= want;
      z->next_in = block.data();
      z->avail_in = static_cast<uInt>(want);
    }
    const bool full = produced == fullSize;
    // avail_out is capped by uInt; a payload over 1 GiB takes turns.
    const int64_t room = full ? 1 : std::min<int64_t>(fullSize - produced, 1 << 30);
    z->next_out = full ? &probe : out + produced;
    z->avail_out = static_cast<uInt>(room);
    const int ret = inflate(z.get(), Z_NO_FLUSH);
    const int64_t made = room - z->avail_out;
    if (ret != Z_OK && ret != Z_BUF_ERROR && ret != Z_STREAM_END) {
      return Fail(PathText(in.path()) + ": corrupt compressed payload (" +
                  (z->msg ? z->msg : "zlib error " + std::to_string(ret)) + ")");
    }
    if (full && made > 0) break;  // more data than fullSize: keep the first fullSize bytes
    produced += full ? 0 : made;
    if (ret == Z_STREAM_END) break;
  }
  return produced;
}

Status ExtractCompressed(InputFile& in, const std::filesystem::path& target, int64_t position,
                         int64_t storedSize, int64_t fullSize, const ExtractObserver& observer) {
  const std::filesystem::path& exeName = in.path();
  if (position < 0 || storedSize < 0 || storedSize > in.size() - position) {
    return Fail(PathText(exeName) + ": compressed payload lies outside the file");
  }
  if (fullSize < 0 || fullSize > MaxInflatedSize(storedSize)) {
    return Fail(PathText(exeName) + ": compressed payload claims an impossible size of " +
                std::to_string(fullSize) + " bytes");
  }
  // Not value-initialised: only the pages the inflater fills are ever touched.
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[std::max<int64_t>(fullSize, 1)]);
  if (!out) return Fail("out of memory for a payload of " + std::to_string(fullSize) + " bytes");
  auto produced = Inflate(in, position, storedSize, out.get(), fullSize);
  if (!produced) return produced.error();

  auto file = OutputFile::Create(target);
  if (!file) return file.error();
  GB_TRY(file->Write(std::span<const uint8_t>(out.get(), *produced)));
  GB_TRY(file->Close());
  if (observer.onWrite) observer.onWrite(*produced);
  return {};
}

Status ExtractRaw(InputFile& in, const std::filesystem::path& target, int64_t position, int64_t size,
                  const ExtractObserver& observer) {
  const std::filesystem::path& exeName = in.path();
  auto file = OutputFile::Create(target);
  if (!file) return file.error();
  if (size < 0 || position < 0 || size > in.size() - position) {
    return Fail(PathText(exeName) + ": payload lies outside the file");
  }
  GB_TRY(in.Seek(position));
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[std::min(std::max<int64_t>(size, 1), kRawChunkSize)]);
  for (int64_t left = size; left > 0;) {
    const int64_t n = std::min(left, kRawChunkSize);
    if (in.ReadSome({chunk.get(), static_cast<size_t>(n)}) != n) {
      return Fail(PathText(exeName) + ": cannot read a payload");
    }
    GB_TRY(file->Write(std::span<const uint8_t>(chunk.get(), n)));
    if (observer.onWrite) observer.onWrite(n);
    left -= n;
  }
  return file->Close();
}

Status Extract(InputFile& in, const std::filesystem::path& target, bool compressed, int64_t position,
               int64_t storedSize, int64_t fullSize, const ExtractObserver& observer) {
  if (compressed) return ExtractCompressed(in, target, position, storedSize, fullSize, observer);
  return ExtractRaw(in, target, position, fullSize, observer);
}

}  // namespace

Status ExtractPayload(const std::filesystem::path& exeName, const std::filesystem::path& target,
                      bool compressed, int64_t position, int64_t storedSize, int64_t fullSize,
                      const ExtractObserver& observer) {
  auto in = InputFile::Open(exeName);
  if (!in) return in.error();
  return Extract(*in, target, compressed, position, storedSize, fullSize, observer);
}

Status ExtractPayload(const Package& package, const std::filesystem::path& target, const PayloadRef& payload,
                      const ExtractObserver& observer) {
  if (!package.Source) return Fail("the package's file is not open");
  return package.Source->Use([&](InputFile& in) {
    return Extract(in, target, payload.compressed, payload.position, payload.storedSize, payload.fullSize,
                   observer);
  });
}

}  // namespace gb
