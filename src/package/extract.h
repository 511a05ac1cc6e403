// Copying one payload out of the program's own file into an ordinary file, inflating it on the way
// when it is stored compressed. Callers compute the position and sizes (reader.h: ItemPayload and
// friends), choose the target's name and decide when it is deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/result.h"
#include "package/reader.h"

namespace gb {

inline constexpr int64_t kRawChunkSize = 512 * 1024;     // raw copies go through one such buffer
inline constexpr int64_t kInflateBlockSize = 64 * 1024;  // compressed input is read in such blocks

struct ExtractObserver {
  // Called after every write to the target with the number of bytes written.
  std::function<void(int64_t bytes)> onWrite;
};

// Compressed (a zlib stream): inflates until fullSize bytes are produced, the stream ends or the
// stored bytes run out, then creates the target and writes what was produced (an empty file when
// nothing was). The stored range must lie in the file, and fullSize must be possible for
// storedSize (MaxInflatedSize); both are checked before any memory is reserved. On any failure
// (unreadable file, corrupt stream, target not creatable) the error is returned and no target is
// created.
//
// Raw: creates the target and copies fullSize bytes from position in chunks of kRawChunkSize;
// storedSize plays no part, and fullSize 0 copies nothing. On a failure the copy stops, the target
// keeps what was written, and the error is returned for callers that want it (the slideshow goes
// on with what is there; tools report it).
Status ExtractPayload(const std::filesystem::path& exeName, const std::filesystem::path& target,
                      bool compressed, int64_t position, int64_t storedSize, int64_t fullSize,
                      const ExtractObserver& observer = {});

// The same from a package as read, through the file its reader opened (Package::Source), so the
// payload is the one the run started with whatever has happened to the path since.
Status ExtractPayload(const Package& package, const std::filesystem::path& target, const PayloadRef& payload,
                      const ExtractObserver& observer = {});

inline Status ExtractPayload(const std::filesystem::path& exeName,
                             const std::filesystem::path& target, const PayloadRef& payload,
                             const ExtractObserver& observer = {}) {
  return ExtractPayload(exeName, target, payload.compressed, payload.position, payload.storedSize,
                        payload.fullSize, observer);
}

}  // namespace gb
