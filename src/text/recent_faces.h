// RecentFaces: the faces a glyph source keeps open after their last user lets go, most recently
// asked first, so a show's caption and overlay fonts at both the plain and the doubled size are not
// opened again at every caption. Every engine keeps the same number. Not locked: the engine calls
// it under its own lock.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <utility>

#include "base/result.h"
#include "text/font_engine.h"

namespace gb {

class RecentFaces {
 public:
  static constexpr size_t kKept = 16;

  // The kept face for request, else the one open() makes, kept from now on. A face pushed out of
  // the list moves into `dropped`, for the caller to release after its lock (a face's destructor
  // may take that lock).
  template <typename Open>
  Result<std::shared_ptr<FontFace>> Find(const FaceRequest& request, Open open, std::shared_ptr<FontFace>& dropped) {
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
      if (it->first == request) {
        recent_.splice(recent_.begin(), recent_, it);
        return recent_.front().second;
      }
    }
    std::shared_ptr<FontFace> face;
    GB_TRY_ASSIGN(face, open());
    recent_.emplace_front(request, face);
    if (recent_.size() > kKept) {
      dropped = std::move(recent_.back().second);
      recent_.pop_back();
    }
    return face;
  }

 private:
  std::list<std::pair<FaceRequest, std::shared_ptr<FontFace>>> recent_;  // most recent first
};

}  // namespace gb
