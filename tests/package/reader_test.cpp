/*
 * Tests the package reader against the writer and against a package laid out by hand. FullContent
 * is written behind a stub, then read back, and every field and payload is extracted and compared.
 * HandMadePackage builds the layout byte by byte, so both the writer's output and the reader's
 * input are checked against one independent source. Further tests cover finding the package from
 * the file's real size, the fixed package error for files holding no package, settings-only and
 * trailer-only reads, PlayOneRandom, and one corruption for each validation rule, which must be
 * refused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/random.h"
#include "package/extract.h"
#include "package/package_fixture.h"

namespace gb {
namespace {

using namespace gb::test;

// Extracts one payload through ExtractPayload, fails the test on error, and returns the target
// file's bytes.
std::string Extracted(const fs::path& exe, const fs::path& target, const PayloadRef& ref) {
  Status s = ExtractPayload(exe, target, ref);
  EXPECT_TRUE(s) << (s ? "" : s.message());
  return ReadFile(target);
}

TEST(PackageRoundTrip, EveryFieldAndPayloadComesBack) {
  ScratchDir dir;
  const PackageContent content = FullContent();
  const std::string stub = "#!stub\n" + Noise(3000, 1);
  const std::string file = Packed(content, dir / "saver", stub);

  std::string reason;
  // The second argument is false, so the item, mask and melody tables are read as well; the
  // settings-only test passes true.
  auto pkg = ReadPackage(dir / "saver", false, &reason);
  ASSERT_TRUE(pkg) << reason;
  const PackageHeader& h = pkg->Header;

  // Every setting comes back as written; the writer's own fields describe the layout.
  PackageHeader want = content.header;
  for (std::string_view computed : {"PackageSize", "ExeSize", "ItemCount", "MelodyCount", "MaskCount",
                                    "ItemTableSize", "BackgroundSize", "BackgroundFullSize",
                                    "MaskTableSize", "PreviewSize", "MusicSize", "BannerSize", "DataSize"}) {
    for (const auto& f : HeaderFields())
      if (f.name == computed) f.Set(want, f.Get(h));
  }
  EXPECT_EQ(h, want);
  // ExeSize covers the whole file including the stub; PackageSize excludes the stub.
  EXPECT_EQ(h.ExeSize, static_cast<int64_t>(file.size()));
  EXPECT_EQ(h.PackageSize, static_cast<int64_t>(file.size() - stub.size()));
  EXPECT_EQ(h.ItemCount, 3);
  EXPECT_EQ(h.MaskCount, 2);
  EXPECT_EQ(h.MelodyCount, 3);
  // Item records are 576 bytes each and mask records 16.
  EXPECT_EQ(h.ItemTableSize, 3 * 576);
  EXPECT_EQ(h.MaskTableSize, 2 * 16);
  // 4000 bytes of 'B' plus 100 bytes of noise give 4100.
  EXPECT_EQ(h.BackgroundFullSize, 4100);
  EXPECT_EQ(pkg->Strings, content.strings);
  EXPECT_EQ(pkg->MelodyIndex, 0);

  ASSERT_EQ(pkg->Items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    ItemRecord r = pkg->Items[i];
    const ItemEntry& e = content.items[i];
    EXPECT_EQ(r.Size, static_cast<int32_t>(e.data.bytes.size()));
    // A positive CompressedSize marks exactly the entries that were written compressed.
    EXPECT_EQ(r.CompressedSize > 0, e.compress);
    // Clears the layout fields the writer fills in, so the rest of the record must equal the input
    // record.
    r.Start = r.Size = r.CompressedSize = 0;
    EXPECT_EQ(r, e.record) << i;
    EXPECT_EQ(Extracted(dir / "saver", dir / "item", ItemPayload(h, pkg->Items[i])), e.data.bytes);
  }
  ASSERT_EQ(pkg->Masks.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(pkg->Masks[i].Format, content.masks[i].record.Format);
    EXPECT_EQ(Extracted(dir / "saver", dir / "mask", MaskPayload(h, pkg->Masks[i])),
              content.masks[i].data.bytes);
  }
  ASSERT_EQ(pkg->Melodies.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pkg->Melodies[i].Ext, content.melodies[i].record.Ext);
    EXPECT_EQ(Extracted(dir / "saver", dir / "melody", MelodyPayload(h, pkg->Melodies[i])),
              content.melodies[i].data.bytes);
  }
  EXPECT_EQ(Extracted(dir / "saver", dir / "bg", BackgroundPayload(h)), content.background->bytes);
  EXPECT_EQ(Extracted(dir / "saver", dir / "preview", PreviewPayload(h)), content.preview->bytes);
  const PackageLayout l = LayoutOf(h);
  // The banner is not extracted; its bytes are taken straight from the file at bannerStart.
  EXPECT_EQ(file.substr(l.bannerStart, h.BannerSize), content.banner->bytes);
  EXPECT_EQ(file.substr(0, stub.size()), stub);
}

// A tiny package assembled by hand from the layout tables, independently of the writer.
std::string HandMadePackage() {
  // In order: data section, preview, item table, mask table, music, strings, then the 174-byte
  // trailer. Sizes are 5 + 2 + 576 + 16 + 579 + 35 + 174 = 1387, the length the golden test
  // asserts.
  std::string p;
  p += "ABC";                             // item 0 payload, raw
  p += "M!";                              // mask 0 payload, raw
  p += "BM";                              // preview
  std::string item(576, '\0');            // item table
  Put32(item, 0, 0);
  Put32(item, 4, 3);
  item.replace(12, 4, ".jpg");
  Put32(item, 20, 5);
  item[36] = 4;
  item.replace(37, 4, "Sans");
  Put32(item, 292, 18);
  item[296] = 3;
  // The caption is stored as one byte per character, with 0xE9 for é; the reader must return it as
  // the UTF-8 "Hi\xC3\xA9".
  item.replace(297, 3, "Hi\xE9");
  Put32(item, 564, -1);
  Put32(item, 568, 0);
  Put32(item, 572, 2);
  p += item;
  std::string mask(16, '\0');             // mask table
  // Start 3 places the mask payload right after the 3 bytes of the item payload in the data
  // section.
  Put32(mask, 0, 3);
  Put32(mask, 4, 2);
  mask[12] = 1;
  p += mask;
  std::string melody(576, '\0');          // music section: record, then payload
  // Melody Start counts from the start of the music section: the 576-byte record comes first, and
  // the payload "snd" follows it.
  Put32(melody, 0, 576);
  Put32(melody, 4, 3);
  melody.replace(12, 4, ".mp3");
  p += melody + "snd";
  // Each string has a two-byte little-endian length: 1 and "T", then 28 zero bytes for fourteen
  // zero lengths, then 2 and two bytes for Effect.
  p += std::string("\x01\x00T", 3);       // strings: Title, 14 empty ones, Effect
  p += std::string(28, '\0');
  p += std::string("\x02\x00\x01\x02", 4);
  std::string h(164, '\0');
  // PackageSize counts every byte from the data section to the end of the trailer; without a stub
  // it equals ExeSize.
  Put32(h, 0, static_cast<int32_t>(p.size() + 174));  // PackageSize
  Put32(h, 4, static_cast<int32_t>(p.size() + 174));  // ExeSize
  Put32(h, 8, 1);      // ItemCount
  Put32(h, 12, 1);     // MelodyCount
  Put32(h, 16, 1);     // MaskCount
  Put32(h, 20, 7);     // Seconds
  Put32(h, 28, 576);   // ItemTableSize
  Put32(h, 40, 16);    // MaskTableSize
  Put32(h, 44, 2);     // PreviewSize
  Put32(h, 48, 579);   // MusicSize
  Put32(h, 60, 5);     // DataSize
  Put32(h, 64, 0x00112233);  // BackColor1
  Put32(h, 72, 1);     // GradientStyle
  h[88] = 1;           // Loop
  h[97] = 1;           // ExitESC
  Put32(h, 104, 5);    // EffectSpeed
  // The 164-byte header plus the 10-byte marker make up the 174-byte trailer, and the marker must
  // end the file.
  return p + h + "Glimmerbox";
}

// The writer input that should produce HandMadePackage exactly; its caption is given in UTF-8, and
// the writer must store it one byte per character.
PackageContent HandMadeContent() {
  PackageContent c;
  c.header.Seconds = 7;
  c.header.BackColor1 = 0x00112233;
  c.header.GradientStyle = 1;
  c.header.Loop = 1;
  c.header.ExitESC = 1;
  c.header.EffectSpeed = 5;
  ItemEntry item;
  item.record.Ext = ".jpg";
  item.record.CaptionPosition = 5;
  item.record.CaptionFont = "Sans";
  item.record.CaptionSize = 18;
  item.record.Caption = "Hi\xC3\xA9";
  item.record.MaskIndex = 0;
  item.record.Filter = 2;
  item.data = PayloadSource::Bytes("ABC");
  c.items.push_back(item);
  MaskEntry mask;
  mask.record.Format = 1;
  mask.data = PayloadSource::Bytes("M!");
  c.masks.push_back(mask);
  MelodyEntry melody;
  melody.record.Ext = ".mp3";
  melody.data = PayloadSource::Bytes("snd");
  c.melodies.push_back(melody);
  c.preview = PayloadSource::Bytes("BM");
  c.strings.Title = "T";
  c.strings.Effect = "\x01\x02";
  return c;
}

// Bytes are compared one at a time, so a failure reports the first differing offset, not just a
// mismatch.
TEST(PackageGolden, WriterProducesTheLayoutByteForByte) {
  ScratchDir dir;
  const std::string want = HandMadePackage();
  ASSERT_EQ(want.size(), 1387u);
  const std::string got = Packed(HandMadeContent(), dir / "pkg");
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "first difference at byte " << i;
}

TEST(PackageGolden, ReaderReadsTheHandMadeLayout) {
  ScratchDir dir;
  WriteFile(dir / "pkg", HandMadePackage());
  auto pkg = ReadPackage(dir / "pkg");
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->Strings.Title, "T");
  EXPECT_EQ(pkg->Strings.AboutText, "");  // fourteen empty strings in a row
  EXPECT_EQ(pkg->Strings.Readme, "");
  EXPECT_EQ(pkg->Strings.Effect, "\x01\x02");
  ASSERT_EQ(pkg->Items.size(), 1u);
  EXPECT_EQ(pkg->Items[0].Caption, "Hi\xC3\xA9");
  EXPECT_EQ(pkg->Items[0].CaptionFont, "Sans");
  EXPECT_EQ(pkg->Melodies[0].Start, 576);
  EXPECT_EQ(Extracted(dir / "pkg", dir / "m", MelodyPayload(pkg->Header, pkg->Melodies[0])), "snd");
  EXPECT_EQ(Extracted(dir / "pkg", dir / "k", MaskPayload(pkg->Header, pkg->Masks[0])), "M!");
}

TEST(PackageReader, PositionsFollowTheFileSizeNotTheStoredExeSize) {
  ScratchDir dir;
  std::string bytes = HandMadePackage();
  // The trailer starts 174 bytes from the end, and ExeSize sits 4 bytes into it.
  Put32(bytes, bytes.size() - 174 + 4, 123456789);  // stored ExeSize: wrong
  bytes = Noise(777, 3) + bytes;                    // and a stub the package knows nothing of
  WriteFile(dir / "exe", bytes);
  auto pkg = ReadPackage(dir / "exe");
  ASSERT_TRUE(pkg);
  // The reader replaces the stored ExeSize with the real file size, and payload positions follow
  // from that, so the 777-byte stub is skipped correctly.
  EXPECT_EQ(pkg->Header.ExeSize, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(Extracted(dir / "exe", dir / "i", ItemPayload(pkg->Header, pkg->Items[0])), "ABC");
  EXPECT_EQ(Extracted(dir / "exe", dir / "p", PreviewPayload(pkg->Header)), "BM");
}

TEST(PackageReader, FileWithoutPackageIsThePackageError) {
  ScratchDir dir;
  const std::string good = HandMadePackage();
  // In turn: an empty file, the marker alone, 173 bytes (one short of a trailer), the last byte
  // missing, the marker in lower case, and a byte after the marker. The marker must end the file
  // exactly and match case.
  const std::string cases[] = {
      "",
      "Glimmerbox",
      std::string(173, 'x'),
      good.substr(0, good.size() - 1),
      good.substr(0, good.size() - 10) + "glimmerbox",
      good + "\n",
  };
  for (const std::string& bytes : cases) {
    WriteFile(dir / "exe", bytes);
    std::string reason;
    auto pkg = ReadPackage(dir / "exe", false, &reason);
    ASSERT_FALSE(pkg) << bytes.size();
    EXPECT_TRUE(IsPackageError(pkg.error()));
    // Every case gives the same fixed user-facing text, with CRLF line breaks; the detail goes
    // only into reason.
    EXPECT_EQ(pkg.message(),
              "The screen saver can not run because of one of the following reasons:\r\n\r\n"
              "* The file is corrupted\r\n* Your computer is out of resources\r\n* Windows error");
    EXPECT_FALSE(reason.empty());
  }
}

TEST(PackageReader, MissingFileIsNotThePackageError) {
  auto pkg = ReadPackage("/nonexistent/glimmerbox");
  ASSERT_FALSE(pkg);
  // A file that cannot be opened is reported by a different error from a file without a package.
  EXPECT_FALSE(IsPackageError(pkg.error()));
}

TEST(PackageReader, SettingsOnlyReadsNoTable) {
  ScratchDir dir;
  WriteFile(dir / "pkg", HandMadePackage());
  // true asks for settings only: header and strings are read, the three tables are not.
  auto pkg = ReadPackage(dir / "pkg", true);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->Strings.Title, "T");
  EXPECT_TRUE(pkg->Items.empty());
  EXPECT_TRUE(pkg->Masks.empty());
  EXPECT_TRUE(pkg->Melodies.empty());
}

TEST(PackageReader, TrailerAloneForThePreview) {
  ScratchDir dir;
  WriteFile(dir / "pkg", Noise(50, 2) + HandMadePackage());
  auto header = ReadTrailer(dir / "pkg");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->PreviewSize, 2);
  // The preview follows the data section: 50 bytes of stub plus 5 data bytes put it at 55.
  EXPECT_EQ(PreviewPayload(*header).position, 50 + 5);
}

TEST(PackageReader, EmptyPackageReads) {
  ScratchDir dir;
  Packed(PackageContent{}, dir / "pkg");
  auto pkg = ReadPackage(dir / "pkg");
  ASSERT_TRUE(pkg);
  // An empty package is the 174-byte trailer plus 32 bytes of strings: sixteen strings, each with
  // a zero two-byte length.
  EXPECT_EQ(pkg->Header.PackageSize, 174 + 32);
  EXPECT_TRUE(pkg->Items.empty());
  EXPECT_EQ(pkg->Header.BackgroundSize, 0);
}

TEST(PlayOneRandom, ThreeEntriesBecomeOneDrawnAtRandom) {
  ScratchDir dir;
  PackageContent c = FullContent();
  c.header.PlayOneRandom = 1;
  Packed(c, dir / "pkg");
  std::set<std::string> chosen;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // Seeds 1 to 40 must between them draw each of the three melodies.
    Random::Shared().Seed(seed);
    auto pkg = ReadPackage(dir / "pkg");
    ASSERT_TRUE(pkg);
    EXPECT_EQ(pkg->Header.MelodyCount, 1);
    // Only MelodyCount drops to 1; the drawn entry is placed in slot 0, and slots 1 and 2 keep
    // their original records.
    ASSERT_EQ(pkg->Melodies.size(), 3u);  // the array keeps its length
    EXPECT_EQ(pkg->Melodies[1].Ext, ".ogg");
    EXPECT_EQ(pkg->Melodies[2].Ext, ".MIDI");
    chosen.insert(pkg->Melodies[0].Ext);
  }
  EXPECT_EQ(chosen, (std::set<std::string>{".mp3", ".ogg", ".MIDI"}));
}

TEST(PlayOneRandom, OneEntryNoneOrFlagOffChangeNothing) {
  Package pkg;
  pkg.Header.PlayOneRandom = 1;
  pkg.Header.MelodyCount = 1;
  pkg.Melodies.resize(1);
  pkg.Melodies[0].Ext = ".a";
  // The shared generator's seed is kept, to show that no draw happens in any of the three cases.
  const uint32_t before = Random::Shared().seed();
  ReducePlayOneRandom(pkg);
  EXPECT_EQ(pkg.Header.MelodyCount, 1);
  EXPECT_EQ(pkg.Melodies[0].Ext, ".a");
  pkg.Header.MelodyCount = 0;
  pkg.Melodies.clear();
  ReducePlayOneRandom(pkg);
  EXPECT_EQ(pkg.Header.MelodyCount, 0);
  pkg.Header.PlayOneRandom = 0;
  pkg.Header.MelodyCount = 2;
  pkg.Melodies.resize(2);
  ReducePlayOneRandom(pkg);
  EXPECT_EQ(pkg.Header.MelodyCount, 2);
  EXPECT_EQ(Random::Shared().seed(), before);  // nothing drawn
}

// Each validation rule: a package corrupted in one place reads as the package error, with a reason,
// without a crash or a large allocation (the sanitizer build would report one).
TEST(PackageValidation, EveryRuleRefusesItsCorruption) {
  ScratchDir dir;
  const std::string good = Packed(FullContent(), dir / "good");
  auto pkg = ReadPackage(dir / "good");
  ASSERT_TRUE(pkg);
  const PackageLayout l = LayoutOf(pkg->Header);
  // The trailer, and so the header, starts 174 bytes before the end; each case patches a field at
  // its offset from there.
  const int64_t h = static_cast<int64_t>(good.size()) - 174;
  // Start of the second item record, 576 bytes into the item table.
  const int64_t item1 = l.itemTableStart + 576;
  const int64_t mask0 = l.maskTableStart;
  const int64_t melody2 = l.musicStart + 2 * 576;
  const int32_t dataSize = pkg->Header.DataSize;
  const int32_t musicSize = pkg->Header.MusicSize;

  struct Case { const char* what; std::function<void(std::string&)> corrupt; };
  const Case cases[] = {
      {"PackageSize below the trailer", [&](std::string& b) { Put32(b, h + 0, 173); }},
      {"PackageSize past the file", [&](std::string& b) { Put32(b, h + 0, static_cast<int32_t>(b.size() + 1)); }},
      {"PackageSize negative", [&](std::string& b) { Put32(b, h + 0, -5); }},
      {"ItemCount negative", [&](std::string& b) { Put32(b, h + 8, -1); }},
      {"ItemCount huge", [&](std::string& b) { Put32(b, h + 8, 0x7FFFFFFF); }},
      {"ItemCount one more", [&](std::string& b) { Put32(b, h + 8, 4); }},
      {"MelodyCount over the music", [&](std::string& b) { Put32(b, h + 12, 1 + musicSize / 576); }},
      {"MaskCount over its table", [&](std::string& b) { Put32(b, h + 16, 3); }},
      {"MaskCount negative", [&](std::string& b) { Put32(b, h + 16, -3); }},
      {"ItemTableSize negative", [&](std::string& b) { Put32(b, h + 28, -576); }},
      {"BackgroundSize negative", [&](std::string& b) { Put32(b, h + 32, -1); }},
      {"BackgroundFullSize impossible", [&](std::string& b) { Put32(b, h + 36, 0x7FFFFFFF); }},
      {"BackgroundFullSize negative", [&](std::string& b) { Put32(b, h + 36, -1); }},
      {"MaskTableSize negative", [&](std::string& b) { Put32(b, h + 40, -16); }},
      {"PreviewSize negative", [&](std::string& b) { Put32(b, h + 44, -1); }},
      {"MusicSize huge", [&](std::string& b) { Put32(b, h + 48, 0x7FFFFFFF); }},
      {"BannerSize negative", [&](std::string& b) { Put32(b, h + 56, -40); }},
      {"DataSize past the package", [&](std::string& b) { Put32(b, h + 60, 0x7FFFFF00); }},
      {"sections overflow 32 bits together", [&](std::string& b) {
         // Seven section sizes, each at the int32 maximum: the sum overflows 32 bits even though
         // each one alone fits.
         for (int at : {28, 32, 40, 44, 48, 56, 60}) Put32(b, h + at, 0x7FFFFFFF);
       }},
      {"string past its section", [&](std::string& b) {
         // Sets the first string's two-byte length to 0xFFFF, far beyond the strings section.
         b[l.stringsStart] = '\xFF';
         b[l.stringsStart + 1] = '\xFF';
       }},
      {"item Start negative", [&](std::string& b) { Put32(b, item1 + 0, -1); }},
      {"item past the data section", [&](std::string& b) { Put32(b, item1 + 0, dataSize - 10); }},
      {"item Size negative", [&](std::string& b) { Put32(b, item1 + 4, -1); }},
      {"item Size huge, raw", [&](std::string& b) { Put32(b, item1 + 4, 0x7FFFFFFF); }},
      {"item CompressedSize negative", [&](std::string& b) { Put32(b, item1 + 8, -1); }},
      {"item compressed Size impossible", [&](std::string& b) {
         // Item 0 is written compressed, so this patches its full size, an impossible value for
         // that stream.
         Put32(b, l.itemTableStart + 4, 0x7FFFFFFF);
       }},
      {"mask past the data section", [&](std::string& b) { Put32(b, mask0 + 0, dataSize); }},
      {"melody Start past the music", [&](std::string& b) { Put32(b, melody2 + 0, musicSize); }},
      {"melody CompressedSize past the music", [&](std::string& b) { Put32(b, melody2 + 8, musicSize); }},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.corrupt(bytes);
    WriteFile(dir / "bad", bytes);
    std::string reason;
    auto read = ReadPackage(dir / "bad", false, &reason);
    ASSERT_FALSE(read) << c.what;
    EXPECT_TRUE(IsPackageError(read.error())) << c.what;
    // The reason names the file ("bad"), followed by the rule that failed.
    EXPECT_NE(reason.find("bad: "), std::string::npos) << c.what << ": " << reason;
  }
}

}  // namespace
}  // namespace gb
