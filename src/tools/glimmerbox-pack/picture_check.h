// The author's check while packing: every picture of the content (items, background, masks) is
// decoded by the saver's own decoders, so a file that will never show is reported now rather than
// as a black screen later.
#pragma once

#include <string>
#include <vector>

#include "codec/picture_codecs.h"
#include "package/writer.h"

namespace gb::pack {

struct PictureProblem {
  std::string what;    // "items[3]", "background", "masks[0]"
  std::string file;    // as messages name it
  std::string reason;  // the decoder's text
};

struct PictureCheck {
  int items = 0;         // every item
  int itemsShown = 0;    // items whose picture decodes
  int otherItems = 0;    // items no picture decoder claims (clips, sounds): not checked here
  std::vector<PictureProblem> problems;
};

PictureCheck CheckPictures(const PackageContent& content, const PictureCodecs& codecs);

// One line: how many items will show, and how many will not.
std::string PictureSummary(const PictureCheck& check);

}  // namespace gb::pack
