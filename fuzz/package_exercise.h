// Reads bytes the way the saver reads its own file, and extracts every payload the package
// describes. Shared by the package reader's fuzz target and the test that replays the corpus, so
// every input kept in tests/corpus/package/ is run through exactly what the fuzzer ran.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "package/extract.h"
#include "package/reader.h"
#include "package/records.h"

namespace gb::fuzz {

// A failed invariant must stop the fuzzer, also in builds without assertions.
inline void Check(bool ok) {
  if (!ok) std::abort();
}

// A record read from a package, written back and read again, is the same record.
template <typename Record, int64_t kSize, typename Encode, typename Decode>
void CheckRoundTrip(const Record& r, Encode encode, Decode decode) {
  std::array<uint8_t, kSize> bytes{};
  if constexpr (std::is_void_v<decltype(encode(r, bytes))>) {
    encode(r, bytes);
  } else {
    Check(encode(r, bytes).ok());
  }
  Check(decode(bytes) == r);
}

// Returns true when the bytes held a valid package.
inline bool ExercisePackage(const uint8_t* data, size_t size, const std::filesystem::path& scratch) {
  const std::filesystem::path exe = scratch / "exe";
  const std::filesystem::path out = scratch / "payload";
  std::ofstream(exe, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

  auto pkg = ReadPackage(exe);
  if (!pkg) {
    Check(IsPackageError(pkg.error()));
    return false;
  }
  const PackageHeader& h = pkg->Header;
  Check(h.ExeSize == static_cast<int64_t>(size));
  CheckRoundTrip<PackageHeader, kHeaderSize>(h, EncodeHeader, DecodeHeader);
  for (const ItemRecord& r : pkg->Items) {
    CheckRoundTrip<ItemRecord, kItemRecordSize>(r, EncodeItemRecord, DecodeItemRecord);
    (void)ExtractPayload(exe, out, ItemPayload(h, r));  // failures are fine; crashes are not
  }
  for (const MaskRecord& r : pkg->Masks) {
    CheckRoundTrip<MaskRecord, kMaskRecordSize>(r, EncodeMaskRecord, DecodeMaskRecord);
    (void)ExtractPayload(exe, out, MaskPayload(h, r));
  }
  for (size_t i = 0; i < static_cast<size_t>(h.MelodyCount); ++i) {
    const MelodyRecord& r = pkg->Melodies[i];
    CheckRoundTrip<MelodyRecord, kMelodyRecordSize>(r, EncodeMelodyRecord, DecodeMelodyRecord);
    (void)ExtractPayload(exe, out, MelodyPayload(h, r));
  }
  if (h.BackgroundSize > 0) (void)ExtractPayload(exe, out, BackgroundPayload(h));
  if (h.PreviewSize > 0) (void)ExtractPayload(exe, out, PreviewPayload(h));
  auto strings = EncodeStrings(pkg->Strings);
  Check(strings.ok());
  return true;
}

}  // namespace gb::fuzz
