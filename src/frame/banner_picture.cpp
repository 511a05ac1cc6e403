#include "frame/banner_picture.h"

#include <vector>

#include "codec/picture_codecs.h"
#include "package/file_io.h"
#include "package/reader.h"

namespace gb {

namespace {

// A banner section larger than this is no banner picture anyone made for a 468 x 60 area.
constexpr int64_t kMaxBannerBytes = int64_t{16} << 20;

}  // namespace

std::optional<Bitmap32> ReadBannerPicture(const std::filesystem::path& exe, const PackageHeader& header,
                                          const PictureCodecs& codecs) {
  if (header.BannerSize <= 0 || header.BannerSize > kMaxBannerBytes) return std::nullopt;
  auto file = InputFile::Open(exe);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(header.BannerSize));
  if (!file->ReadAt(LayoutOf(header).bannerStart, bytes)) return std::nullopt;
  // Whatever the section holds that is no picture leaves the banner area empty: no message.
  auto picture = codecs.DecodeSniffed(bytes);
  if (!picture) return std::nullopt;
  return std::move(picture).value();
}

}  // namespace gb
