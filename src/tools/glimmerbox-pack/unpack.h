// Writing every payload of a package out into a folder, through the saver's own extraction:
//   items/NNN<Ext>, masks/NNN.bmp|png|gif, melodies/NNN<Ext>, background<BackgroundExt>, preview.bmp
#pragma once

#include <filesystem>
#include <functional>

#include "base/result.h"
#include "package/reader.h"

namespace gb::pack {

struct UnpackReport {
  int written = 0;
  int failed = 0;  // each failure has been reported through warn
};

// A payload whose extension may not become part of a file name is written as NNN.bin, with a
// warning. Failures of single payloads are reported and the rest still extracted.
UnpackReport UnpackAll(const std::filesystem::path& exe, const Package& pkg, const std::filesystem::path& out,
                       const std::function<void(const std::string&)>& warn,
                       const std::function<void(int64_t done, int64_t total)>& progress);

}  // namespace gb::pack
