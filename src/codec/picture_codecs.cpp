/*
 * Keeps a registry of picture formats, picks a decoder by file extension or by a file's first
 * bytes, and falls back to sniffing the content when the extension's decoder refuses the data. It
 * also holds the whole-file read and write helpers and the flattening of alpha onto black. Add
 * stores extensions in normalized form, so Find can compare them directly. Find searches newest
 * first, so a later registration overrides an earlier one. Sniff walks oldest first and skips any
 * format whose every extension another format now claims. Load checks the extension, reads the
 * file, decodes it and puts the path in front of any error.
 */
#include "codec/picture_codecs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace gb {

namespace {

// Appends the text for the current errno, so it must run right after the failing operation, before
// any other call can change errno.
Error FileError(const char* what, const std::filesystem::path& path) {
  return Fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

std::string NormalizedExtension(std::string_view extension) {
  // Strips at most one leading dot, so ".JPG" gives "jpg", "..png" gives ".png", and "" or "."
  // gives "".
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string lower(extension);
  // Lowering by hand touches only A to Z, whatever the locale, and leaves every other byte as it
  // is.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

}  // namespace

// Streams rather than stdio: they take the path as it is on every system (wide on Windows).
Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return FileError("cannot open", path);
  std::vector<uint8_t> bytes;
  char chunk[1 << 16];
  const auto* chunkBytes = reinterpret_cast<const uint8_t*>(chunk);
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) bytes.insert(bytes.end(), chunkBytes, chunkBytes + file.gcount());
  // Every read loop ends with fail and eof set; only bad() marks a real read error.
  if (file.bad()) return FileError("cannot read", path);
  return bytes;
}

Status WriteFileBytes(const std::filesystem::path& path, Bytes bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return FileError("cannot create", path);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffer, so a write error during the flush also shows in fail().
  file.close();
  if (file.fail()) return FileError("cannot write", path);
  return {};
}

bool HasSignature(Bytes data, size_t offset, std::string_view signature) {
  // The size is checked against the offset first, so the subtraction cannot wrap. For example, 3
  // bytes with offset 4 give false.
  return data.size() >= offset && data.size() - offset >= signature.size() &&
         std::equal(signature.begin(), signature.end(), data.begin() + offset,
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

void PictureCodecs::Add(PictureFormat format) {
  for (std::string& extension : format.extensions) extension = NormalizedExtension(extension);
  formats_.push_back(std::move(format));
}

const PictureFormat* PictureCodecs::Find(std::string_view extension) const {
  const std::string key = NormalizedExtension(extension);
  // Searching from the back lets the last format that lists the extension win.
  for (auto f = formats_.rbegin(); f != formats_.rend(); ++f) {
    if (std::find(f->extensions.begin(), f->extensions.end(), key) != f->extensions.end()) return &*f;
  }
  return nullptr;
}

bool PictureCodecs::IsPictureExtension(std::string_view extension) const {
  // The empty extension counts because Decode sniffs it instead of looking it up.
  return NormalizedExtension(extension).empty() || Find(extension) != nullptr;
}

// A format whose every extension a later one took over is replaced: it no longer sniffs either.
const PictureFormat* PictureCodecs::Sniff(Bytes data) const {
  for (const PictureFormat& f : formats_) {
    // A format with no extensions is never counted as replaced, so it is still asked.
    const bool replaced = !f.extensions.empty() && std::all_of(f.extensions.begin(), f.extensions.end(),
                                                               [&](const std::string& e) { return Find(e) != &f; });
    if (replaced) continue;
    // Formats without a sniffer are only reachable by extension; the first match in registration
    // order wins.
    if (f.sniff && f.sniff(data)) return &f;
  }
  return nullptr;
}

Result<Bitmap32> PictureCodecs::Decode(std::string_view extension, Bytes data, const DecodeOptions& options) const {
  // Both "" and "." normalize to empty and go to sniffing.
  if (NormalizedExtension(extension).empty()) return DecodeSniffed(data, options);
  const PictureFormat* format = Find(extension);
  if (format == nullptr) return Fail("no picture decoder for the extension \"" + std::string(extension) + "\"");
  if (data.empty()) return Fail("empty file");  // every decoder would refuse it, each in its own words
  Result<Bitmap32> picture = format->decode(data, options, *this);
  if (picture.ok()) return picture;
  const PictureFormat* byContent = Sniff(data);
  // No retry when nothing matches, when the sniffed format is the one that already failed, or when
  // it has no decoder.
  if (byContent == nullptr || byContent == format || byContent->decode == nullptr) return picture;
  Result<Bitmap32> retried = byContent->decode(data, options, *this);
  // When the retry also fails, its error is dropped in favour of the first decoder's, which is the
  // one the extension asked for.
  return retried.ok() ? std::move(retried) : std::move(picture);
}

Result<Bitmap32> PictureCodecs::DecodeSniffed(Bytes data, const DecodeOptions& options) const {
  const PictureFormat* format = Sniff(data);
  if (format == nullptr) return Fail(data.empty() ? "empty file" : "unknown picture format");
  return format->decode(data, options, *this);
}

std::string PictureCodecs::SniffExtension(Bytes data) const {
  const PictureFormat* format = Sniff(data);
  // Gives the format's first extension as registered, already normalized, for example "jpg" for
  // the JPEG format.
  return format != nullptr && !format->extensions.empty() ? format->extensions.front() : std::string();
}

Result<Bitmap32> PictureCodecs::Load(const std::filesystem::path& path, const DecodeOptions& options) const {
  // extension() keeps the dot (".PNG"); a name without one gives "", which IsPictureExtension
  // accepts, so such a file is sniffed.
  const std::string extension = path.extension().string();
  if (!IsPictureExtension(extension)) {
    return Fail(path.string() + ": no picture decoder for the extension \"" + extension + "\"");
  }
  std::vector<uint8_t> bytes;
  GB_TRY_ASSIGN(bytes, ReadFileBytes(path));
  Result<Bitmap32> picture = Decode(extension, bytes, options);
  if (!picture.ok()) return Fail(path.string() + ": " + picture.message());
  return picture;
}

// c' = c * a / 255 (rounded), a' = 255
void FlattenOnBlack(BitmapView picture) {
  for (int32_t y = 0; y < picture.height; ++y) {
    Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = row[x];
      // The top byte of the pixel is alpha. Opaque pixels are skipped, and alpha 0 gives black.
      const uint32_t a = p >> 24;
      if (a == 255) continue;
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (p >> shift) & 0xFFu;
        // Rounded division: with alpha 128 and a channel of 200, (25600 + 127) / 255 = 100. The
        // largest product, 255 * 255 + 127, fits easily in 32 bits.
        out |= ((c * a + 127) / 255) << shift;
      }
      row[x] = out;
    }
  }
}

}  // namespace gb
