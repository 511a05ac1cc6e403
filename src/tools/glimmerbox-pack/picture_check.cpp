/*
 * Decodes every picture the content will hold with the saver's decoders, then counts what will
 * show. CheckPictures goes through the items, then the background, then the masks, and sends each
 * to Check. Check decodes from the payload's file or from its in-memory bytes, and adds one
 * problem for each failure. PictureSummary then turns the counts into one line.
 */
#include "tools/glimmerbox-pack/picture_check.h"

namespace gb::pack {

namespace {

Result<Bitmap32> DecodePayload(const PayloadSource& source, const std::string& ext, const PictureCodecs& codecs,
                               const DecodeOptions& options) {
  // A payload with a file is read from disk first; a read error returns early as the decode's
  // failure.
  if (!source.file.empty()) {
    std::vector<uint8_t> bytes;
    GB_TRY_ASSIGN(bytes, ReadFileBytes(source.file));
    return codecs.Decode(ext, bytes, options);
  }
  const auto* data = reinterpret_cast<const uint8_t*>(source.bytes.data());
  return codecs.Decode(ext, Bytes(data, source.bytes.size()), options);
}

// Records the problem when the picture does not decode; true when it does.
bool Check(const std::string& what, const PayloadSource& source, const std::string& ext, const PictureCodecs& codecs,
           const DecodeOptions& options, PictureCheck& check) {
  Result<Bitmap32> picture = DecodePayload(source, ext, codecs, options);
  // A decode that succeeds but gives an empty bitmap still counts as a problem.
  if (picture.ok() && !picture->empty()) return true;
  check.problems.push_back({what, source.name(), picture.ok() ? "the picture has no pixels" : picture.message()});
  return false;
}

}  // namespace

PictureCheck CheckPictures(const PackageContent& content, const PictureCodecs& codecs) {
  PictureCheck check;
  for (size_t i = 0; i < content.items.size(); ++i) {
    const ItemEntry& item = content.items[i];
    ++check.items;
    // Items that no decoder claims are counted but never decoded, so they never add a problem.
    if (!codecs.IsPictureExtension(item.record.Ext)) {
      ++check.otherItems;
      continue;
    }
    if (Check("items[" + std::to_string(i) + "]", item.data, item.record.Ext, codecs, {}, check)) ++check.itemsShown;
  }
  if (content.background) Check("background", *content.background, content.header.BackgroundExt, codecs, {}, check);
  for (size_t i = 0; i < content.masks.size(); ++i) {
    const MaskEntry& mask = content.masks[i];
    // Format 0 is BMP, 1 is PNG and any other value is GIF. Only masks are decoded with the
    // fourth-byte BMP alpha option.
    const char* ext = mask.record.Format == 0 ? "bmp" : mask.record.Format == 1 ? "png" : "gif";
    Check("masks[" + std::to_string(i) + "]", mask.data, ext, codecs, {.bmpAlpha = BmpAlpha::kFourthByte}, check);
  }
  return check;
}

std::string PictureSummary(const PictureCheck& check) {
  const int pictures = check.items - check.otherItems;
  std::string text = std::to_string(check.itemsShown) + " of " + std::to_string(pictures) + " picture item" +
                     (pictures == 1 ? "" : "s") + " will show";
  if (check.otherItems > 0) text += ", " + std::to_string(check.otherItems) + " other media item" + (check.otherItems == 1 ? "" : "s") + " not checked";
  // Each failed picture item adds exactly one problem, so the remaining problems belong to the
  // background or masks. For example, 8 picture items with 7 shown and 3 problems means 1 item
  // failed and 2 other pictures failed.
  const size_t otherProblems = check.problems.size() - static_cast<size_t>(pictures - check.itemsShown);
  if (otherProblems > 0) text += ", " + std::to_string(otherProblems) + " background or mask picture" + (otherProblems == 1 ? "" : "s") + " will not";
  return text;
}

}  // namespace gb::pack
