// Reading a saver's package from its own file: the trailer, the strings and the three tables. The
// reader validates the layout before trusting it and never reads a payload; payloads are copied out
// on demand by ExtractPayload (extract.h).
//
// The program's start-up reads in this order, with its own steps in between:
//   auto reader = PackageReader::Open(exe);      // a failure here is not the package error
//   reader->ReadHead(pkg);                       // trailer, mark, layout checks, strings
//   ... user settings over pkg.Header / pkg.Strings.Effect, random background colours ...
//   reader->ReadTables(pkg);                     // items, masks, melodies; MelodyIndex = 0
//   ... background picture ...
//   ReducePlayOneRandom(pkg);                    // with the PlayOneRandom setting in force
// ReadPackage() runs the same steps without the program's own ones (tools and tests).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "package/file_io.h"
#include "package/records.h"

namespace gb {

// The one error the program shows when its package cannot be read, whatever the reason.
inline constexpr std::string_view kPackageErrorText =
    "The screen saver can not run because of one of the following reasons:\r\n\r\n"
    "* The file is corrupted\r\n* Your computer is out of resources\r\n* Windows error";

// True when an error is the package error above (as opposed to, say, a file that cannot be opened).
inline bool IsPackageError(const Error& e) { return e.message == kPackageErrorText; }

// The program's own file as the reader opened it. A run keeps it open and reads every payload
// through it (ExtractPayload), so replacing or deleting the file under the running program changes
// nothing the run shows: the run goes on with the content it started with. The handle has a single
// position, so reads take turns.
class PackageSource {
 public:
  explicit PackageSource(InputFile file) : file_(std::move(file)) {}
  PackageSource(const PackageSource&) = delete;
  PackageSource& operator=(const PackageSource&) = delete;

  int64_t size() const { return file_.size(); }
  const std::filesystem::path& path() const { return file_.path(); }
  // Runs fn(InputFile&) with the handle to itself and returns what fn returns.
  template <typename Fn>
  decltype(auto) Use(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(file_);
  }

 private:
  std::mutex mutex_;
  InputFile file_;
};

// What the reader builds.
struct Package {
  // The file it was read from, still open; payloads are read from it. Set by ReadHead.
  std::shared_ptr<PackageSource> Source;
  PackageHeader Header;  // ExeSize = the file's actual size
  PackageStrings Strings;
  std::vector<ItemRecord> Items;
  std::vector<MaskRecord> Masks;
  // Keeps its full length after ReducePlayOneRandom; Header.MelodyCount says how many are played.
  std::vector<MelodyRecord> Melodies;
  int32_t MelodyIndex = 0;
};

// Absolute positions of the sections in the file, from a header whose ExeSize is the actual size.
struct PackageLayout {
  int64_t packageStart = 0;  // = start of the data section
  int64_t previewStart = 0;
  int64_t bannerStart = 0;
  int64_t itemTableStart = 0;
  int64_t maskTableStart = 0;
  int64_t backgroundStart = 0;
  int64_t musicStart = 0;
  int64_t stringsStart = 0;
  int64_t trailerStart = 0;
};
PackageLayout LayoutOf(const PackageHeader& header);

// Where one payload lies and how it is stored: the arguments ExtractPayload takes.
struct PayloadRef {
  bool compressed = false;
  int64_t position = 0;
  int64_t storedSize = 0;
  int64_t fullSize = 0;
};
PayloadRef ItemPayload(const PackageHeader& header, const ItemRecord& item);
PayloadRef MaskPayload(const PackageHeader& header, const MaskRecord& mask);
PayloadRef MelodyPayload(const PackageHeader& header, const MelodyRecord& melody);
PayloadRef BackgroundPayload(const PackageHeader& header);  // always compressed
PayloadRef PreviewPayload(const PackageHeader& header);     // never compressed

// The largest size a compressed payload of storedSize bytes may claim to inflate to. Deflate cannot
// exceed 1032:1, so a larger claim is corruption; it is refused before any memory is reserved.
int64_t MaxInflatedSize(int64_t storedSize);

class PackageReader {
 public:
  // Opens the file. A failure here carries the system's reason, not kPackageErrorText.
  static Result<PackageReader> Open(const std::filesystem::path& exe);

  // Reads the trailer and checks the mark, sets ExeSize to the file's size, and validates every
  // section's place and every count against its table.
  Status ReadTrailer(PackageHeader& header);
  // ReadTrailer, then the sixteen strings; hands the open file to pkg.Source.
  Status ReadHead(Package& pkg);
  // Reads the item, mask and melody tables (after ReadHead), checks that every payload lies inside
  // its section with a sane size, and sets MelodyIndex to 0.
  Status ReadTables(Package& pkg);

  // Why the last failed step failed, for tools and diagnostics; its error is always kPackageErrorText.
  const std::string& reason() const { return reason_; }

 private:
  explicit PackageReader(InputFile file) : source_(std::make_shared<PackageSource>(std::move(file))) {}
  Status Corrupt(std::string why);
  Status ReadAt(int64_t position, std::span<uint8_t> bytes);
  Status ReadStrings(Package& pkg, const PackageLayout& layout);
  template <typename Record, int64_t kSize, typename Decode>
  Status ReadTable(int64_t start, int32_t count, std::vector<Record>& out, Decode decode);

  std::shared_ptr<PackageSource> source_;
  std::string reason_;
};

// Reads the trailer alone (the preview needs nothing else): header with ExeSize replaced, mark and
// layout checked. Errors carry kPackageErrorText; *reason, when given, receives the cause.
Result<PackageHeader> ReadTrailer(const std::filesystem::path& exe, std::string* reason = nullptr);

// With PlayOneRandom on and more than one melody: copies a randomly drawn entry (shared generator)
// over entry 0 and sets MelodyCount to 1. The array keeps its length.
void ReducePlayOneRandom(Package& pkg);

// Open, ReadHead and, unless settingsOnly, ReadTables and ReducePlayOneRandom with the package's
// own PlayOneRandom. *reason, when given, receives the cause of a failure.
Result<Package> ReadPackage(const std::filesystem::path& exe, bool settingsOnly = false,
                            std::string* reason = nullptr);

}  // namespace gb
