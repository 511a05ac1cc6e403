// Windows icons (and cursors, the same container): a directory of images, each a DIB with an AND
// mask or a PNG file. We show the largest image, the deepest colour breaking ties; the sizes are
// taken from the images themselves, since directory entries say 0 for 256 and are often wrong.
// An image that fails to decode gives way to the next best one.
#include <algorithm>
#include <string>
#include <vector>

#include "codec/decode_dib.h"

namespace gb {

namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
uint32_t BigU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Candidate {
  Bytes image;
  bool png = false;
  int64_t area = 0;
  int bitsPerPixel = 0;
};

bool IsPng(Bytes image) {
  return image.size() >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, image.begin());
}

// Size and depth from a PNG's IHDR chunk, which must come first.
bool PeekPng(Bytes image, Candidate& c) {
  if (image.size() < 33) return false;
  const uint8_t* ihdr = image.data() + 8;
  if (BigU32(ihdr) != 13 || std::string_view(reinterpret_cast<const char*>(ihdr + 4), 4) != "IHDR") return false;
  static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
  const int colourType = ihdr[17];
  // Sides are clamped for ranking only (the decoder refuses what is too large): 2^32 squared
  // would not fit.
  const int64_t width = std::min<int64_t>(BigU32(ihdr + 8), kMaxPictureSide + 1);
  const int64_t height = std::min<int64_t>(BigU32(ihdr + 12), kMaxPictureSide + 1);
  c.area = width * height;
  c.bitsPerPixel = ihdr[16] * (colourType <= 6 ? kChannels[colourType] : 0);
  return true;
}

std::vector<Candidate> Candidates(Bytes data, size_t count) {
  std::vector<Candidate> list;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data.data() + kDirectorySize + i * kEntrySize;
    const size_t size = U32(entry + 8);
    const size_t offset = U32(entry + 12);
    if (offset >= data.size()) continue;
    // Sizes in directories are often a little off; the image's own data bounds its decoding.
    Candidate c{data.subspan(offset, std::min(size, data.size() - offset))};
    c.png = IsPng(c.image);
    if (c.png) {
      if (!PeekPng(c.image, c)) continue;
    } else {
      auto summary = PeekDib(c.image, DibKind::kIcon);
      if (!summary.ok()) continue;
      c.area = summary->width * summary->height;
      c.bitsPerPixel = summary->bitsPerPixel;
    }
    const bool seen = std::any_of(list.begin(), list.end(), [&](const Candidate& o) { return o.image.data() == c.image.data(); });
    if (!seen) list.push_back(c);
  }
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
    return a.area != b.area ? a.area > b.area : a.bitsPerPixel > b.bitsPerPixel;
  });
  return list;
}

}  // namespace

Result<Bitmap32> DecodeIco(Bytes data, const PictureCodecs& codecs, const DecodeOptions& options) {
  if (data.size() < kDirectorySize) return Fail("icon data is truncated");
  const uint16_t type = U16(data.data() + 2);
  if (U16(data.data()) != 0 || (type != 1 && type != 2)) return Fail("not an icon file");
  const size_t count = U16(data.data() + 4);
  if (count == 0) return Fail("icon file holds no image");
  if (data.size() < kDirectorySize + count * kEntrySize) return Fail("icon data is truncated");

  std::vector<Candidate> candidates = Candidates(data, count);
  if (candidates.empty()) return Fail("icon file holds no readable image");
  // A few tries at most: a crafted file could list thousands of entries that all fail late.
  constexpr size_t kMaxTries = 3;
  if (candidates.size() > kMaxTries) candidates.resize(kMaxTries);
  std::string firstError;
  for (const Candidate& c : candidates) {
    Result<Bitmap32> picture = c.png ? codecs.Decode("png", c.image, options)
                                       : DecodeDib(c.image, kBitsFollow, DibKind::kIcon, options, codecs);
    if (picture.ok()) return picture;
    if (firstError.empty()) firstError = picture.message();
  }
  return Fail("icon image: " + firstError);
}

}  // namespace gb
