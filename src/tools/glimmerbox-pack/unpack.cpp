/*
 * Turns a package into a list of jobs, one target file per payload, and extracts each through
 * ExtractPayload. The jobs come in this order: items, masks, melodies, background, preview.
 * UnpackAll first adds up their full sizes, so progress reports bytes done against a fixed total.
 * A failed job is warned about and counted, and the rest still go on.
 */
#include "tools/glimmerbox-pack/unpack.h"

#include <cstdio>
#include <vector>

#include "base/path_text.h"
#include "package/extract.h"

namespace gb::pack {
namespace {

namespace fs = std::filesystem;

struct Job {
  fs::path target;
  PayloadRef payload;
};

std::string Numbered(size_t index, const std::string& ext) {
  char name[16];
  // The number has at least three digits, zero padded: 7 becomes "007" and 1234 stays "1234". The
  // extension carries its own dot and is appended as it is.
  std::snprintf(name, sizeof name, "%03zu", index);
  return name + ext;
}

// Extensions come from the package: only the safe ones become part of a file name.
std::string SafeExt(const std::string& ext, const std::string& what,
                    const std::function<void(const std::string&)>& warn) {
  if (IsSafeExtension(ext)) return ext;
  warn(what + ": extension \"" + Win1252ToUtf8(ext) + "\" is not usable in a file name; written as .bin");
  return ".bin";
}

std::vector<Job> Jobs(const Package& pkg, const fs::path& out, const std::function<void(const std::string&)>& warn) {
  const PackageHeader& h = pkg.Header;
  std::vector<Job> jobs;
  for (size_t i = 0; i < pkg.Items.size(); ++i) {
    const std::string ext = SafeExt(pkg.Items[i].Ext, "item " + std::to_string(i), warn);
    jobs.push_back({out / "items" / Numbered(i, ext), ItemPayload(h, pkg.Items[i])});
  }
  static const char* kMaskExt[] = {".bmp", ".png", ".gif"};
  for (size_t i = 0; i < pkg.Masks.size(); ++i) {
    // Format values above 2 are written as .gif.
    jobs.push_back({out / "masks" / Numbered(i, kMaskExt[std::min<int>(pkg.Masks[i].Format, 2)]),
                    MaskPayload(h, pkg.Masks[i])});
  }
  for (size_t i = 0; i < pkg.Melodies.size(); ++i) {
    const std::string ext = SafeExt(pkg.Melodies[i].Ext, "melody " + std::to_string(i), warn);
    jobs.push_back({out / "melodies" / Numbered(i, ext), MelodyPayload(h, pkg.Melodies[i])});
  }
  // The background and preview get a file only when the header gives them a nonzero size.
  if (h.BackgroundSize > 0) {
    jobs.push_back({out / ("background" + SafeExt(h.BackgroundExt, "background", warn)), BackgroundPayload(h)});
  }
  if (h.PreviewSize > 0) jobs.push_back({out / "preview.bmp", PreviewPayload(h)});
  return jobs;
}

}  // namespace

UnpackReport UnpackAll(const fs::path& exe, const Package& pkg, const fs::path& out,
                       const std::function<void(const std::string&)>& warn,
                       const std::function<void(int64_t done, int64_t total)>& progress) {
  UnpackReport report;
  const std::vector<Job> jobs = Jobs(pkg, out, warn);
  int64_t total = 0;
  for (const Job& j : jobs) total += j.payload.fullSize;
  int64_t done = 0;
  // Each call adds n to one running count shared by all jobs, so progress rises across the whole
  // unpack.
  ExtractObserver observer{[&](int64_t n) {
    done += n;
    progress(done, total);
  }};
  for (const Job& j : jobs) {
    std::error_code ec;
    // A folder that cannot be made is not reported here; the extraction into it then fails and is
    // warned about.
    fs::create_directories(j.target.parent_path(), ec);
    Status s = ExtractPayload(exe, j.target, j.payload, observer);
    if (s) {
      ++report.written;
    } else {
      ++report.failed;
      warn(PathText(j.target) + ": " + s.message());
    }
  }
  return report;
}

}  // namespace gb::pack
