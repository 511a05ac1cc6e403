// What GDI is given of a metafile. GDI trusts a record's counts, offsets and object indices (Wine's
// GDI writes through an index past its handle table), so each record is checked against its own
// size and the file's object table first. The checks are plain byte reading, with no system calls.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/picture_codecs.h"

namespace gb {

// True when GDI may play this EMF record: a kind we let it draw, whose counts, offsets, bitmaps
// and object indices stay inside the record and the file's table of `handles` objects. Other
// records are skipped, not drawn.
bool SafeEmfRecord(Bytes record, uint32_t handles);

// The WMF records (standard header onward) as GDI may play them: a record of a kind we do not let
// it draw, or whose contents do not fit, becomes one that does nothing (an object it would have
// created becomes an invisible pen, so the object table keeps its numbering). The file is damaged
// when a record cannot even be neutralised.
Result<std::vector<uint8_t>> SafeWmfRecords(Bytes wmf);

}  // namespace gb
