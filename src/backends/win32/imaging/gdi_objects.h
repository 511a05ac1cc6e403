// Owners for the GDI handles the metafile player and the glyph source use.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace gb {

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct EnhMetaFileDeleter {
  void operator()(HENHMETAFILE file) const { DeleteEnhMetaFile(file); }
};

// A memory device context (CreateCompatibleDC), deleted with DeleteDC.
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
template <typename Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;
using EnhMetaFile = std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, EnhMetaFileDeleter>;

// Selects an object into a device context and puts the previous one back when it ends, so the
// object can be deleted after it.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() {
    if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace gb
