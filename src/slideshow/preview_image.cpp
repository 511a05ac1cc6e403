/*
 * Reads the package trailer at the end of the program's own file and, when the mark matches and a
 * preview section exists, extracts that section to a temporary file, decodes it and deletes the
 * file. ShowPreviewPicture then stretches the picture over the whole screen and presents it.
 * LoadPreviewImage runs both in that order.
 */
#include "slideshow/preview_image.h"


#include "codec/picture_codecs.h"
#include "package/extract.h"
#include "package/file_io.h"
#include "raster/draw.h"
#include "slideshow/show.h"

namespace gb {

namespace {

// The trailer as the preview reads it: the header and the mark, nothing validated beyond the mark
// and nothing replaced (the section's place follows from the file's size).
struct Trailer {
  PackageHeader header;
  bool marked = false;
};

// fileSize is set as soon as the file opens, because the caller needs it to place the preview
// section. A file shorter than the trailer gives an unmarked trailer rather than an error.
Result<Trailer> ReadOwnTrailer(const std::filesystem::path& exe, int64_t& fileSize) {
  Result<InputFile> opened = InputFile::Open(exe);
  if (!opened) return opened.error();
  InputFile& file = *opened;
  fileSize = file.size();
  Trailer t;
  if (fileSize < kTrailerSize) return t;
  std::array<uint8_t, kTrailerSize> bytes{};
  GB_TRY(file.ReadAt(fileSize - kTrailerSize, bytes));
  t.header = DecodeHeader(std::span<const uint8_t, kHeaderSize>(bytes.data(), kHeaderSize));
  // The mark follows the header inside the trailer's bytes.
  t.marked = std::string_view(reinterpret_cast<const char*>(bytes.data() + kHeaderSize), kMarkSize) == kPackageMark;
  return t;
}

}  // namespace

Result<std::optional<Bitmap32>> ReadPreviewPicture(const std::filesystem::path& exe,
                                                   const std::filesystem::path& tempDir,
                                                   const PictureCodecs& codecs) {
  int64_t fileSize = 0;
  Trailer trailer;
  GB_TRY_ASSIGN(trailer, ReadOwnTrailer(exe, fileSize));
  if (!trailer.marked || trailer.header.PreviewSize <= 0) return std::optional<Bitmap32>{};

  const PackageHeader& h = trailer.header;
  // The package ends at the end of the file and the preview follows its data. For example,
  // fileSize 10000, PackageSize 3000 and DataSize 1200 give position 8200.
  const int64_t position = fileSize - h.PackageSize + h.DataSize;
  const std::filesystem::path file = tempDir / "SSIMG.BMP";
  GB_TRY(ExtractPayload(exe, file, false, position, h.PreviewSize, h.PreviewSize));
  Result<Bitmap32> picture = codecs.Load(file);
  // The temporary file is removed before the decode result is checked, so it goes on failure as
  // well.
  RemoveTempFile(file);
  if (!picture) return picture.error();
  return std::optional<Bitmap32>(std::move(picture).value());
}

void ShowPreviewPicture(Screen& screen, ConstBitmapView picture) {
  const Rect all = Rect::FromSize(screen.size());
  StretchCopy(screen.buffer(), all, picture, picture.bounds());
  screen.Invalidate(all);
  screen.Present();
}

Status LoadPreviewImage(const std::filesystem::path& exe, const std::filesystem::path& tempDir, Screen& screen,
                        const PictureCodecs& codecs) {
  std::optional<Bitmap32> picture;
  GB_TRY_ASSIGN(picture, ReadPreviewPicture(exe, tempDir, codecs));
  if (picture) ShowPreviewPicture(screen, *picture);
  return {};
}

}  // namespace gb
