// The glimmerbox-pack program end to end: what it writes, prints and refuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdlib>

#include "package/package_fixture.h"
#include "test_paths.h"

namespace gb {
namespace {

using namespace gb::test;
using Json = nlohmann::json;

// The tools are built into the build folder, which holds the test output folder too.
fs::path PackTool() { return fs::path(GB_TEST_OUT_DIR).parent_path() / "glimmerbox-pack"; }

// Wraps the text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'. Paths with spaces, such as "Holiday 2024",
// then reach the tool as one argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// status holds the tool's exit code and stays -1 when the process did not exit normally; out and
// err hold everything the run wrote to stdout and stderr.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Builds one shell line: the quoted tool, then each quoted argument, then redirections. Output
// goes to files in the scratch folder, which each call overwrites, and stdin comes from /dev/null
// so the tool cannot wait for input. The tool parameter lets a test run a copy placed elsewhere.
ToolRun RunTool(const ScratchDir& dir, const std::vector<std::string>& args, fs::path tool = PackTool()) {
  std::string command = Quote(tool.string());
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + Quote((dir / "stdout").string()) + " 2>" + Quote((dir / "stderr").string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  ToolRun r;
  // std::system returns a wait status, not an exit code; a run ended by a signal is reported as
  // -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(dir / "stdout");
  r.err = ReadFile(dir / "stderr");
  return r;
}

// Each test gets its own ScratchDir with these source files. Several sizes are asserted later:
// b.bmp is 5000 repeated bytes plus 100 noise bytes (5100, easy to compress), preview.bmp is "BM"
// plus 60 bytes (62), and banner.bin is 30 bytes. noext has no extension.
class PackToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PackTool())) << PackTool() << " is not built";
    WriteFile(dir_ / "a.jpg", Noise(3000, 1));
    WriteFile(dir_ / "b.bmp", std::string(5000, 'b') + Noise(100, 2));
    WriteFile(dir_ / "heart.png", Noise(200, 3));
    WriteFile(dir_ / "song.mp3", Noise(700, 4));
    WriteFile(dir_ / "tune.mid", std::string(400, 'm'));
    WriteFile(dir_ / "sky.jpg", Noise(900, 5));
    WriteFile(dir_ / "preview.bmp", "BM" + Noise(60, 6));
    WriteFile(dir_ / "banner.bin", Noise(30, 7));
    WriteFile(dir_ / "noext", Noise(30, 8));
  }

  // Uses EXPECT rather than ASSERT because the function must return a value; output that is not
  // JSON makes Json::parse throw, which fails the test.
  Json InspectJson(const fs::path& file) {
    ToolRun r = RunTool(dir_, {"inspect", file.string(), "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Json::parse(r.out);
  }

  ScratchDir dir_;
};

// Covers every manifest section. BackColor1 is given as an "#RRGGBB" string and is checked as
// 0x00302010, with red in the low byte. The third item reuses a.jpg with its own Ext and compress
// = true, overriding the "auto" rule that stores JPEGs uncompressed. MaskIndex 0 names the only
// mask.
constexpr const char* kManifest = R"(
compress = "auto"
background = "sky.jpg"
preview = "preview.bmp"
banner = "banner.bin"

[header]
Seconds = 9
DisplayOrder = 2
BackColor1 = "#102030"
BackColor2 = 255
GradientStyle = 3
Loop = false
PlayOneRandom = true
HideSoundTab = 1
EffectSpeed = 7
OverlaySize = 11

[strings]
Title = "Caf\u00e9 \u201cSaver\u201d"
WebsiteLink = "https://example.org/"
Exitlink = "https://example.org/bye"
Effect = [1, 5, 116]

[[items]]
file = "a.jpg"
Caption = "First"
CaptionFont = "DejaVu Serif"
CaptionSize = 20
MaskIndex = 0
Filter = 2

[[items]]
file = "b.bmp"
SizeMode = 3
CaptionTransparent = false

[[items]]
file = "a.jpg"
Ext = ".JPEG"
compress = true

[[masks]]
file = "heart.png"

[[melodies]]
file = "song.mp3"

[[melodies]]
file = "tune.mid"
)";

TEST_F(PackToolTest, ManifestBuildInspectsAndExtractsAsWritten) {
  WriteFile(dir_ / "saver.toml", kManifest);
  // "#!/bin/true\n" is 12 bytes, and with 500 noise bytes the stub is exactly 512. That is why the
  // saver's first 512 bytes equal the stub and PackageSize is the file size minus 512.
  WriteFile(dir_ / "stub", "#!/bin/true\n" + Noise(500, 9));
  ToolRun built = RunTool(dir_, {"build", (dir_ / "saver.toml").string(), "-o", (dir_ / "saver").string(),
                             "--stub", (dir_ / "stub").string()});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, "");
  const std::string saver = ReadFile(dir_ / "saver");
  EXPECT_EQ(saver.substr(0, 512), ReadFile(dir_ / "stub"));
  // The built saver must carry the owner's execute bit.
  EXPECT_NE(fs::status(dir_ / "saver").permissions() & fs::perms::owner_exec, fs::perms::none);

  Json j = InspectJson(dir_ / "saver");
  // Every field by its name, in both directions.
  std::set<std::string> headerKeys;
  // Checks the header keys in both directions: every name in HeaderFields appears, and the only
  // extra key inspect reports is BackgroundExt.
  for (const auto& [k, v] : j["header"].items()) headerKeys.insert(k);
  std::set<std::string> wantHeader = {"BackgroundExt"};
  for (const auto& f : HeaderFields()) wantHeader.insert(std::string(f.name));
  EXPECT_EQ(headerKeys, wantHeader);
  // Five top-level keys: header, strings, items, masks and melodies. The field counts per record
  // pin the JSON layout, so any added or dropped field fails here.
  EXPECT_EQ(j.size(), 5u);
  EXPECT_EQ(j["strings"].size(), 16u);
  EXPECT_EQ(j["items"][0].size(), 19u);
  EXPECT_EQ(j["masks"][0].size(), 4u);
  EXPECT_EQ(j["melodies"][0].size(), 4u);

  const Json& h = j["header"];
  EXPECT_EQ(h["ExeSize"], saver.size());
  EXPECT_EQ(h["PackageSize"], saver.size() - 512);
  EXPECT_EQ(h["Seconds"], 9);
  EXPECT_EQ(h["DisplayOrder"], 2);
  EXPECT_EQ(h["BackColor1"], 0x00302010);
  EXPECT_EQ(h["BackColor2"], 255);
  EXPECT_EQ(h["Loop"], 0);
  EXPECT_EQ(h["PlayOneRandom"], 1);
  EXPECT_EQ(h["MelodyCount"], 2);  // stored, not reduced
  EXPECT_EQ(h["ExitESC"], 1);      // a default
  EXPECT_EQ(h["BackgroundExt"], ".jpg");
  EXPECT_EQ(h["PreviewSize"], 62);
  EXPECT_EQ(h["BannerSize"], 30);
  EXPECT_EQ(j["strings"]["Title"], "Caf\u00e9 \u201cSaver\u201d");
  EXPECT_EQ(j["strings"]["Exitlink"], "https://example.org/bye");
  EXPECT_EQ(j["strings"]["Readme"], "");
  EXPECT_EQ(j["strings"]["Effect"], Json::array({1, 5, 116}));

  const Json& items = j["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["Ext"], ".jpg");
  EXPECT_EQ(items[0]["CompressedSize"], 0);  // auto: JPEG is stored as it is
  EXPECT_EQ(items[0]["Caption"], "First");
  EXPECT_EQ(items[0]["CaptionFont"], "DejaVu Serif");
  EXPECT_EQ(items[0]["CaptionSize"], 20);
  EXPECT_EQ(items[0]["CaptionPosition"], 5);  // item default
  EXPECT_EQ(items[0]["Filter"], 2);
  // 5000 + 100 bytes of b.bmp.
  EXPECT_EQ(items[1]["Size"], 5100);
  EXPECT_GT(items[1]["CompressedSize"], 0);  // auto: BMP is compressed
  EXPECT_EQ(items[1]["SizeMode"], 3);
  EXPECT_EQ(items[1]["MaskIndex"], -1);
  EXPECT_EQ(items[1]["CaptionTransparent"], 0);
  // The explicit Ext keeps its upper case, and compress = true compresses this JPEG even though
  // item 0, the same file under "auto", is stored.
  EXPECT_EQ(items[2]["Ext"], ".JPEG");
  EXPECT_GT(items[2]["CompressedSize"], 0);
  EXPECT_EQ(j["masks"][0]["Format"], 1);
  EXPECT_EQ(j["melodies"][1]["Ext"], ".mid");

  // Extraction names each payload by its three-digit index in its section plus its stored Ext, so
  // the third item comes out as 002.JPEG.
  ToolRun extracted = RunTool(dir_, {"extract", (dir_ / "saver").string(), "--out", (dir_ / "x").string()});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const std::pair<const char*, const char*> files[] = {
      {"x/items/000.jpg", "a.jpg"},     {"x/items/001.bmp", "b.bmp"},  {"x/items/002.JPEG", "a.jpg"},
      {"x/masks/000.png", "heart.png"}, {"x/melodies/000.mp3", "song.mp3"},
      {"x/melodies/001.mid", "tune.mid"}, {"x/background.jpg", "sky.jpg"}, {"x/preview.bmp", "preview.bmp"},
  };
  for (auto [got, want] : files) EXPECT_EQ(ReadFile(dir_ / got), ReadFile(dir_ / want)) << got;
  size_t count = 0;
  // The recursive iterator counts files and folders but not the root. Eleven entries means eight
  // files plus items, masks and melodies, so the banner and any other file must not be written.
  for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dir_ / "x")) ++count;
  EXPECT_EQ(count, 8u + 3u);  // eight files in three folders and the top
}

// The folder name, space included, becomes the Title. notes.txt is skipped, and so is the folder
// named sub.jpg. The expected Ext order .JPG, .gif, .png, .tiff matches the items sorted by file
// name (a, b, c, z). --bare builds without a stub program, and since no preview is given,
// PreviewSize is 0.
TEST_F(PackToolTest, FolderOfPicturesGetsDefaults) {
  fs::create_directory(dir_ / "Holiday 2024");
  for (const char* name : {"c.png", "a.JPG", "b.gif", "notes.txt", "z.tiff"}) {
    WriteFile(dir_ / "Holiday 2024" / name, Noise(100, name[0]));
  }
  fs::create_directory(dir_ / "Holiday 2024" / "sub.jpg");
  ToolRun r = RunTool(dir_, {"build", "--from-dir", (dir_ / "Holiday 2024").string(), "-o",
                         (dir_ / "pkg").string(), "--bare"});
  ASSERT_EQ(r.status, 0) << r.err;
  Json j = InspectJson(dir_ / "pkg");
  EXPECT_EQ(j["strings"]["Title"], "Holiday 2024");
  ASSERT_EQ(j["items"].size(), 4u);
  const char* exts[] = {".JPG", ".gif", ".png", ".tiff"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(j["items"][i]["Ext"], exts[i]);
  EXPECT_EQ(j["items"][3]["CompressedSize"] > 0, true);  // TIFF compressed, the others not
  EXPECT_EQ(j["items"][0]["CompressedSize"], 0);
  // With no manifest the effect list defaults to all numbers 1 to 116.
  EXPECT_EQ(j["strings"]["Effect"].size(), 116u);
  EXPECT_EQ(j["header"]["Seconds"], 5);
  EXPECT_EQ(j["header"]["ExitMouseMove"], 1);
  EXPECT_EQ(j["header"]["PreviewSize"], 0);
}

// Each refusal must exit 1, name the manifest file, carry the expected ":line: field: reason"
// fragment and fit on exactly one stderr line. The output file's earlier content "old" must
// survive, so a refused build never touches its target. Cases cover an unknown key, a computed
// field, a range of 0 to 255, a value too large for its field, five hex digits, a character the
// strings cannot hold, a caption one over 251, a mask index with no masks, and broken TOML.
TEST_F(PackToolTest, BadManifestsAreRefusedNamingLineAndField) {
  struct Case { std::string manifest; const char* message; };
  const Case cases[] = {
      {"[header]\nSecondz = 5\n", ":2: header.Secondz: unknown field"},
      {"[header]\nItemCount = 5\n", ":2: header.ItemCount: is computed"},
      {"[header]\nLoop = 256\n", ":2: header.Loop: expected an integer from 0 to 255"},
      {"[header]\nSeconds = 3000000000\n", "header.Seconds: expected an integer"},
      {"[header]\nBackColor1 = \"#12345\"\n", "header.BackColor1: expected"},
      {"[strings]\nTitle = \"\u4e2d\"\n", ":2: strings.Title: character"},
      {"[strings]\nEffect = [0]\n", "strings.Effect: expected effect numbers 1 to 116"},
      {"[[items]]\nfile = \"missing.jpg\"\n", ":2: items[0].file: "},
      {"[[items]]\nCaption = \"x\"\n", "items[0].file: missing"},
      {"[[items]]\nfile = \"a.jpg\"\nExt = \"../x\"\n", ":3: items[0].Ext: \"../x\""},
      {"[[items]]\nfile = \"a.jpg\"\nCaption = \"" + std::string(252, 'x') + "\"\n", "items[0].Caption: longer than 251"},
      {"[[items]]\nfile = \"a.jpg\"\nMaskIndex = 0\n", "items[0].MaskIndex: 0 names no mask"},
      {"[[items]]\nfile = \"a.jpg\"\ncompress = \"maybe\"\n", "items[0].compress: expected true, false"},
      {"[[masks]]\nfile = \"song.mp3\"\n", "masks[0].file: a mask is a .bmp, .png or .gif"},
      {"[[melodies]]\nfile = \"song.mp3\"\nSize = 3\n", "melodies[0].Size: is computed"},
      {"background = \"noext\"\n", ":1: background: extension \"\""},
      {"playlist = 3\n", ":1: playlist: unknown field"},
      {"[header\n", ":1: "},
  };
  WriteFile(dir_ / "out", "old");
  for (const Case& c : cases) {
    WriteFile(dir_ / "m.toml", c.manifest);
    ToolRun r = RunTool(dir_, {"build", (dir_ / "m.toml").string(), "-o", (dir_ / "out").string(), "--bare"});
    EXPECT_EQ(r.status, 1) << c.manifest;
    EXPECT_NE(r.err.find("m.toml"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.manifest << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "out"), "old") << c.manifest;
  }
}

// Covers a file without a package (JSON and text output), a missing file, and an extract. Each
// must fail with one stderr line and nothing on stdout, and the failed extract must not create its
// output folder.
TEST_F(PackToolTest, InspectOfAFileWithoutPackageFailsWithOneLine) {
  WriteFile(dir_ / "plain", Noise(1000, 1));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"inspect", (dir_ / "plain").string(), "--json"},
        std::vector<std::string>{"inspect", (dir_ / "plain").string()},
        std::vector<std::string>{"inspect", (dir_ / "missing").string(), "--json"},
        std::vector<std::string>{"extract", (dir_ / "plain").string(), "--out", (dir_ / "x").string()}}) {
    ToolRun r = RunTool(dir_, args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

// A copy of the tool in a folder with no glimmerbox beside it cannot find a default stub, and its
// error points to both --stub and --bare. Once bin/glimmerbox exists, the build prepends it: the
// 17 bytes of "the saver program" open the output.
TEST_F(PackToolTest, DefaultStubIsTheProgramBesideTheTool) {
  fs::create_directory(dir_ / "bin");
  fs::copy_file(PackTool(), dir_ / "bin" / "glimmerbox-pack");
  WriteFile(dir_ / "m.toml", "[strings]\nTitle = \"T\"\n");
  ToolRun missing = RunTool(dir_, {"build", (dir_ / "m.toml").string(), "-o", (dir_ / "s").string()},
                        dir_ / "bin" / "glimmerbox-pack");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("--stub"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("--bare"), std::string::npos) << missing.err;

  WriteFile(dir_ / "bin" / "glimmerbox", "the saver program");
  ToolRun found = RunTool(dir_, {"build", (dir_ / "m.toml").string(), "-o", (dir_ / "s").string()},
                      dir_ / "bin" / "glimmerbox-pack");
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(ReadFile(dir_ / "s").substr(0, 17), "the saver program");
}

// The package is written directly with WritePackage, because the manifest check would refuse an
// Ext like "/../x". An item with that Ext and a melody with an empty Ext are both extracted under
// .bin with a warning, and the extract still exits 0.
TEST_F(PackToolTest, UnsafeExtensionsAreExtractedAsBin) {
  PackageContent c;
  ItemEntry item;
  item.record.Ext = "/../x";
  item.data = PayloadSource::Bytes("one");
  c.items.push_back(item);
  MelodyEntry melody;
  melody.data = PayloadSource::Bytes("two");  // no extension at all
  c.melodies.push_back(melody);
  ASSERT_TRUE(WritePackage(c, dir_ / "pkg"));
  ToolRun r = RunTool(dir_, {"extract", (dir_ / "pkg").string(), "--out", (dir_ / "x").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "x/items/000.bin"), "one");
  EXPECT_EQ(ReadFile(dir_ / "x/melodies/000.bin"), "two");
  EXPECT_NE(r.err.find("not usable in a file name"), std::string::npos);
}

// The README's manifest example must stay a manifest the tool accepts.
TEST_F(PackToolTest, ReadmeManifestExampleBuilds) {
  // The README sits two folders above the test data folder. The example is the first toml fence
  // after the "### The manifest" heading; adding 8 skips the length of "```toml\n".
  const std::string readme = ReadFile(fs::path(GB_TEST_DATA_DIR).parent_path().parent_path() / "README.md");
  const size_t section = readme.find("### The manifest");
  ASSERT_NE(section, std::string::npos);
  const size_t begin = readme.find("```toml\n", section) + 8;
  const std::string manifest = readme.substr(begin, readme.find("```", begin) - begin);
  // Every path the README example names gets a small placeholder file so the build can read it.
  // Two of them, aurora.jpg and sled.avi, are items.
  for (const char* file : {"art/backdrop.jpg", "art/preview.bmp", "art/banner.bin", "photos/aurora.jpg",
                           "clips/sled.avi", "masks/oval.png", "music/theme.mp3"}) {
    fs::create_directories((dir_ / file).parent_path());
    WriteFile(dir_ / file, "bytes");
  }
  WriteFile(dir_ / "readme.toml", manifest);
  ToolRun r = RunTool(dir_, {"build", (dir_ / "readme.toml").string(), "-o", (dir_ / "pkg").string(), "--bare"});
  ASSERT_EQ(r.status, 0) << r.err;
  Json j = InspectJson(dir_ / "pkg");
  EXPECT_EQ(j["strings"]["Title"], "Northern Lights");
  EXPECT_EQ(j["items"].size(), 2u);
}

// Help for the tool and for each subcommand must go to stdout and exit 0.
TEST_F(PackToolTest, HelpEverywhere) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"build", "--help"}, {"inspect", "--help"}, {"extract", "--help"}}) {
    ToolRun r = RunTool(dir_, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
  }
}

// The author hears about pictures the saver will not show: each one a warning naming the file and
// the decoder's reason, a summary of how many items will show, and --strict refusing the build.
TEST_F(PackToolTest, PicturesThatDoNotDecodeAreReported) {
  // The expected warnings follow from these inputs. notes.jpg is text and empty.gif has no bytes,
  // so both items fail to decode, and notes.jpg as background adds one non-item warning. clip.mp4
  // is not a picture and is not checked. good.png, renamed.jpg and photo decode, which gives "3 of
  // 5" picture items.
  const fs::path codecs = fs::path(GB_TEST_DATA_DIR) / "codecs";
  const std::string png = ReadFile(codecs / "png_rgb.png");
  WriteFile(dir_ / "good.png", png);
  WriteFile(dir_ / "renamed.jpg", png);  // a PNG under a JPEG name still shows
  WriteFile(dir_ / "notes.jpg", "shopping list\n");
  WriteFile(dir_ / "empty.gif", "");
  WriteFile(dir_ / "clip.mp4", Noise(100, 1));
  WriteFile(dir_ / "photo", ReadFile(codecs / "jpeg_420.jpg"));  // no extension: taken from its content
  WriteFile(dir_ / "m.toml",
            "background = \"notes.jpg\"\n"
            "[[items]]\nfile = \"good.png\"\n[[items]]\nfile = \"renamed.jpg\"\n[[items]]\nfile = \"notes.jpg\"\n"
            "[[items]]\nfile = \"empty.gif\"\n[[items]]\nfile = \"clip.mp4\"\n[[items]]\nfile = \"photo\"\n"
            "[[masks]]\nfile = \"good.png\"\n");
  ToolRun r = RunTool(dir_, {"build", (dir_ / "m.toml").string(), "-o", (dir_ / "pkg").string(), "--bare"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Warnings do not fail the build; they go to stderr and leave stdout empty.
  EXPECT_EQ(r.out, "");
  for (const char* part : {"warning: items[2] ", "notes.jpg: damaged JPEG file", "warning: items[3] ", "empty.gif: empty file",
                           "warning: background ", "3 of 5 picture items will show, 1 other media item not checked, "
                           "1 background or mask picture will not"}) {
    EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
  }
  EXPECT_EQ(r.err.find("items[0]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("items[1]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("masks[0]"), std::string::npos) << r.err;
  Json j = InspectJson(dir_ / "pkg");
  // photo, which has no extension, is stored as .jpg from its JPEG content.
  EXPECT_EQ(j["items"][5]["Ext"], ".jpg");

  // The package is removed first so the later existence check shows that --strict wrote nothing.
  fs::remove(dir_ / "pkg");
  // --strict turns the same findings into "error:" lines and exit status 1.
  r = RunTool(dir_, {"build", (dir_ / "m.toml").string(), "-o", (dir_ / "pkg").string(), "--bare", "--strict"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("error: items[2] "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "pkg"));
}

TEST_F(PackToolTest, AnItemWithoutExtensionThatIsNoPictureNeedsItsExt) {
  WriteFile(dir_ / "m.toml", "[[items]]\nfile = \"noext\"\n");
  ToolRun r = RunTool(dir_, {"build", (dir_ / "m.toml").string(), "-o", (dir_ / "pkg").string(), "--bare"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(":2: items[0].file: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("noext has no extension"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("give the item's Ext"), std::string::npos) << r.err;
  WriteFile(dir_ / "m.toml", "[[items]]\nfile = \"noext\"\nExt = \".mp4\"\n");
  r = RunTool(dir_, {"build", (dir_ / "m.toml").string(), "-o", (dir_ / "pkg").string(), "--bare"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// With --strict, any picture that fails to decode would refuse the build, so exit 0 with "4 of 4"
// shows that WebP, HEIC, AVIF and a rotated JPEG all decode. Items are sorted by file name, so
// avif_photo comes first.
TEST_F(PackToolTest, AFolderTakesTodaysPictureFormats) {
  const fs::path codecs = fs::path(GB_TEST_DATA_DIR) / "codecs";
  fs::create_directory(dir_ / "phone");
  for (const char* name : {"webp_lossy.webp", "heic_photo.heic", "avif_photo.avif", "jpeg_orient_6.jpg"}) {
    fs::copy_file(codecs / name, dir_ / "phone" / name);
  }
  ToolRun r = RunTool(dir_, {"build", "--from-dir", (dir_ / "phone").string(), "-o", (dir_ / "pkg").string(), "--bare",
                             "--strict"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("4 of 4 picture items will show"), std::string::npos) << r.err;
  Json j = InspectJson(dir_ / "pkg");
  ASSERT_EQ(j["items"].size(), 4u);
  EXPECT_EQ(j["items"][0]["Ext"], ".avif");
}

}  // namespace
}  // namespace gb
