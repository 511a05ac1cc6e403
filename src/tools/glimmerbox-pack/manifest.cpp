/*
 * Turns a TOML manifest, or a folder of pictures, into the PackageContent that the package writer
 * takes. ManifestReader parses the file, starts from DefaultContent, and walks the top-level keys.
 * Numbers go through the field tables with range checks, text must fit in Windows-1252 within a
 * byte limit, and file names resolve against the manifest's folder. Each error carries the
 * manifest path, the TOML line and a dotted field name, and the first error stops the read. Checks
 * that need the whole manifest, such as BackgroundExt and MaskIndex, run after the walk.
 */
#include "tools/glimmerbox-pack/manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "base/path_text.h"
#include "codec/picture_codecs.h"

namespace gb::pack {
namespace {

namespace fs = std::filesystem;

// Fields the writer computes: a manifest that sets them is refused rather than silently overruled.
const std::set<std::string_view> kComputed = {
    "PackageSize",   "ExeSize",        "ItemCount",          "MelodyCount", "MaskCount",
    "ItemTableSize", "BackgroundSize", "BackgroundFullSize", "MaskTableSize", "PreviewSize",
    "MusicSize",     "BannerSize",     "DataSize",           "Start",       "Size",
    "CompressedSize"};

// Colour fields also take "#RRGGBB".
const std::set<std::string_view> kColours = {"BackColor1",   "BackColor2",   "OverlayColor",
                                             "OverlayBackColor", "CaptionColor", "CaptionBackColor"};

// These are compared against the lowercased extension, so ".JPG" matches ".jpg". In auto mode,
// files with these extensions are stored uncompressed.
constexpr std::string_view kAlreadyCompressed[] = {
    ".jpg", ".jpeg", ".jpe", ".png", ".gif", ".mp3", ".ogg", ".oga", ".opus", ".m4a", ".aac",
    ".wma", ".flac", ".mp4", ".m4v", ".mov", ".avi", ".wmv", ".asf", ".mpg", ".mpeg", ".mkv",
    ".webm", ".swf", ".zip", ".webp", ".heic", ".heif", ".hif", ".avif"};

// The saver's own decoders decide what counts as a picture.
const PictureCodecs& Codecs() {
  // Built once, on first use, and shared by every later check and sniff.
  static const PictureCodecs codecs = MakeSystemPictureCodecs();
  return codecs;
}

bool IsPictureFile(const fs::path& file) {
  const std::string ext = PathText(file.extension());
  // A file without an extension never counts as a picture here.
  return !ext.empty() && Codecs().IsPictureExtension(ext);
}

std::string Lower(std::string s) {
  // std::tolower requires a value representable as unsigned char, hence the parameter type.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsOneOf(const fs::path& file, std::span<const std::string_view> list) {
  const std::string ext = Lower(PathText(file.extension()));
  return std::find(list.begin(), list.end(), ext) != list.end();
}

// "#RRGGBB" as the 0x00BBGGRR colour value the package stores.
std::optional<int64_t> ParseColour(std::string_view s) {
  // Returns nothing for anything other than '#' followed by exactly six hex digits.
  if (s.size() != 7 || s[0] != '#') return std::nullopt;
  uint32_t rgb = 0;
  for (char c : s.substr(1)) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    rgb = rgb << 4 | static_cast<uint32_t>(d);
  }
  // The bytes are swapped from RRGGBB to BBGGRR. For "#FF8000", rgb is 0xFF8000: the low byte 0x00
  // moves to bits 16 to 23, 0x8000 stays, and 0xFF drops to the low byte, giving 0x0080FF.
  return int64_t{((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16)};
}

// One reader serves one Read call. base_ anchors relative file names, and compress_ is set once by
// ReadTopLevel before any entry reads it.
class ManifestReader {
 public:
  explicit ManifestReader(fs::path path) : path_(std::move(path)), base_(path_.parent_path()) {}

  Result<PackageContent> Read();

 private:
  // The line comes from the TOML node's source position, giving messages such as "path:12:
  // header.Seconds: ...".
  Error Problem(const toml::node& at, std::string_view field, std::string message) const {
    return Fail(PathText(path_) + ":" + std::to_string(at.source().begin.line) + ": " +
                std::string(field) + ": " + message);
  }

  template <typename Record>
  Status SetNumber(const NumberField<Record>& f, const toml::node& node, Record& r,
                   const std::string& where) const;
  template <typename Record>
  Status SetField(std::span<const NumberField<Record>> fields, std::string_view key,
                  const toml::node& node, Record& r, const std::string& where) const;
  Result<std::string> Text(const toml::node& node, const std::string& where, size_t maxBytes) const;
  Result<PayloadSource> FileSource(const toml::node& node, const std::string& where) const;
  Result<Compress> CompressMode(const toml::node& node, const std::string& where) const;

  Status ReadHeader(const toml::table& t, PackageContent& c) const;
  Status ReadStrings(const toml::table& t, PackageStrings& s) const;
  template <typename Record>
  Status ReadEntries(const toml::node& node, std::string_view name,
                     std::vector<PackageEntry<Record>>& out) const;
  Status ReadEntry(const toml::table& t, const std::string& where, PackageEntry<ItemRecord>& e) const;
  Status ReadEntry(const toml::table& t, const std::string& where, PackageEntry<MaskRecord>& e) const;
  Status ReadEntry(const toml::table& t, const std::string& where, PackageEntry<MelodyRecord>& e) const;
  Status ReadExt(const toml::table& t, const std::string& where, const PayloadSource& source,
                 std::string& ext) const;
  Result<PayloadSource> EntryFile(const toml::table& t, const std::string& where, bool& compress) const;
  Status ReadTopLevel(const toml::table& root, PackageContent& c);

  fs::path path_;
  fs::path base_;
  Compress compress_ = Compress::kAuto;  // the manifest's default for entries
};

template <typename Record>
Status ManifestReader::SetNumber(const NumberField<Record>& f, const toml::node& node, Record& r,
                                 const std::string& where) const {
  // One-byte fields accept 0 to 255; every other field accepts the full int32 range.
  const int64_t lo = f.size() == 1 ? 0 : std::numeric_limits<int32_t>::min();
  const int64_t hi = f.size() == 1 ? 255 : std::numeric_limits<int32_t>::max();
  std::optional<int64_t> v;
  if (auto i = node.value_exact<int64_t>()) v = *i;
  // true and false become 1 and 0 for any field. A string is taken only by a colour field, so a
  // string anywhere else, or a malformed colour, leaves v empty and fails.
  if (auto b = node.value_exact<bool>()) v = *b ? 1 : 0;
  if (auto s = node.value_exact<std::string>(); s && kColours.count(f.name)) v = ParseColour(*s);
  if (!v || *v < lo || *v > hi) {
    std::string want = "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
    if (f.size() == 1 || kColours.count(f.name) == 0) want += " or true/false";
    if (kColours.count(f.name)) want += " or \"#RRGGBB\"";
    return Problem(node, where + std::string(f.name), want);
  }
  f.Set(r, *v);
  return {};
}

template <typename Record>
Status ManifestReader::SetField(std::span<const NumberField<Record>> fields, std::string_view key,
                                const toml::node& node, Record& r, const std::string& where) const {
  // Computed names are refused before the table lookup, so they get this message even though the
  // tables hold Start, Size and the like.
  if (kComputed.count(key)) {
    return Problem(node, where + std::string(key), "is computed when packing; leave it out");
  }
  for (const auto& f : fields) {
    if (f.name == key) return SetNumber(f, node, r, where);
  }
  return Problem(node, where + std::string(key), "unknown field");
}

Result<std::string> ManifestReader::Text(const toml::node& node, const std::string& where,
                                         size_t maxBytes) const {
  auto s = node.value_exact<std::string>();
  if (!s) return Problem(node, where, "expected a string");
  // The limit is measured after conversion to Windows-1252, so "é" counts as one byte, not two.
  // The UTF-8 text itself is what gets returned.
  auto bytes = Utf8ToWin1252(*s);
  if (!bytes) return Problem(node, where, bytes.message());
  if (bytes->size() > maxBytes) {
    return Problem(node, where, "longer than " + std::to_string(maxBytes) + " bytes");
  }
  return *s;
}

Result<PayloadSource> ManifestReader::FileSource(const toml::node& node, const std::string& where) const {
  auto s = node.value_exact<std::string>();
  if (!s || s->empty()) return Problem(node, where, "expected a file name");
  // A relative name resolves against the manifest's folder, not the current folder. The file must
  // exist when the manifest is read.
  const fs::path file = fs::path(*s).is_absolute() ? fs::path(*s) : base_ / *s;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Problem(node, where, PathText(file) + ": no such file");
  return PayloadSource::File(file);
}

Result<Compress> ManifestReader::CompressMode(const toml::node& node, const std::string& where) const {
  // The only string accepted is "auto"; true and false force compression on or off.
  if (auto b = node.value_exact<bool>()) return *b ? Compress::kYes : Compress::kNo;
  if (auto s = node.value_exact<std::string>(); s && *s == "auto") return Compress::kAuto;
  return Problem(node, where, "expected true, false or \"auto\"");
}

Status ManifestReader::ReadHeader(const toml::table& t, PackageContent& c) const {
  for (auto&& [key, node] : t) {
    // BackgroundExt is text, not a numeric field, so it bypasses SetField and must pass the same
    // extension rule as entries.
    if (key.str() == "BackgroundExt") {
      auto ext = node.value_exact<std::string>();
      if (!ext || !IsSafeExtension(*ext)) {
        return Problem(node, "header.BackgroundExt", "expected a dot and 1 to 4 letters or digits");
      }
      c.header.BackgroundExt = *ext;
      continue;
    }
    GB_TRY(SetField(HeaderFields(), key.str(), node, c.header, "header."));
  }
  return {};
}

Status ManifestReader::ReadStrings(const toml::table& t, PackageStrings& s) const {
  for (auto&& [key, node] : t) {
    const std::string where = "strings." + std::string(key.str());
    if (key.str() == "Effect") {
      // A given Effect replaces the default list of all 116 effects entirely. Order and repeats
      // are kept as written, and an empty array leaves no effects.
      const toml::array* list = node.as_array();
      if (!list) return Problem(node, where, "expected an array of effect numbers 1 to 116");
      s.Effect.clear();
      for (const toml::node& e : *list) {
        auto n = e.value_exact<int64_t>();
        if (!n || *n < 1 || *n > 116) return Problem(e, where, "expected effect numbers 1 to 116");
        s.Effect += static_cast<char>(*n);
      }
      continue;
    }
    const auto& fields = StringFields();
    auto f = std::find_if(fields.begin(), fields.end(), [&](const StringField& f) { return f.name == key.str(); });
    if (f == fields.end()) return Problem(node, where, "unknown string");
    // Every other string may hold up to 0xFFFF bytes once converted.
    auto text = Text(node, where, 0xFFFF);
    if (!text) return text.error();
    s.*f->member = std::move(text).value();
  }
  return {};
}

Result<PayloadSource> ManifestReader::EntryFile(const toml::table& t, const std::string& where,
                                                bool& compress) const {
  const toml::node* file = t.get("file");
  // Every entry needs a file. A per-entry compress setting overrides the manifest's default, and
  // the resolved choice is stored in the entry as a bool.
  if (!file) return Problem(t, where + "file", "missing");
  auto source = FileSource(*file, where + "file");
  if (!source) return source.error();
  Compress mode = compress_;
  if (const toml::node* c = t.get("compress")) {
    auto m = CompressMode(*c, where + "compress");
    if (!m) return m.error();
    mode = *m;
  }
  compress = ShouldCompress(mode, source->file);
  return source;
}

// The entry's Ext, else its file's extension, else (a file without one) the picture format its
// content shows. It becomes part of file names when the saver runs, so only a dot and one to four
// letters or digits will do.
Status ManifestReader::ReadExt(const toml::table& t, const std::string& where,
                               const PayloadSource& source, std::string& ext) const {
  const toml::node* node = t.get("Ext");
  if (node) {
    auto s = node->value_exact<std::string>();
    if (!s) return Problem(*node, where + "Ext", "expected a string");
    ext = *s;
  } else {
    ext = PathText(source.file.extension());
  }
  if (!node && ext.empty()) {
    // Only here, with neither Ext nor a file extension, is the whole file read to sniff its
    // format.
    Result<std::vector<uint8_t>> bytes = ReadFileBytes(source.file);
    const std::string sniffed = bytes.ok() ? Codecs().SniffExtension(*bytes) : std::string();
    if (sniffed.empty()) {
      // t.get("file") is present here, because every caller runs EntryFile, which requires it,
      // before ReadExt.
      return Problem(*t.get("file"), where + "file",
                     PathText(source.file) + " has no extension and is no picture this saver knows by its content; "
                     "give the item's Ext (for example Ext = \".mp4\")");
    }
    ext = "." + sniffed;
  }
  // A given Ext is checked too, and it is used even when the file's own extension differs.
  if (!IsSafeExtension(ext)) {
    return Problem(node ? *node : *t.get("file"), where + "Ext",
                   "\"" + ext + "\": expected a dot and 1 to 4 letters or digits");
  }
  return {};
}

Status ManifestReader::ReadEntry(const toml::table& t, const std::string& where,
                                 PackageEntry<ItemRecord>& e) const {
  auto source = EntryFile(t, where, e.compress);
  if (!source) return source.error();
  e.data = std::move(source).value();
  GB_TRY(ReadExt(t, where, e.data, e.record.Ext));
  for (auto&& [key, node] : t) {
    const std::string_view k = key.str();
    // These keys were already consumed by EntryFile and ReadExt.
    if (k == "file" || k == "compress" || k == "Ext") continue;
    if (k == "Caption" || k == "CaptionFont") {
      auto text = Text(node, where + std::string(k), kShortTextMax);
      if (!text) return text.error();
      (k == "Caption" ? e.record.Caption : e.record.CaptionFont) = std::move(text).value();
      continue;
    }
    GB_TRY(SetField(ItemFields(), k, node, e.record, where));
  }
  return {};
}

Status ManifestReader::ReadEntry(const toml::table& t, const std::string& where,
                                 PackageEntry<MaskRecord>& e) const {
  auto source = EntryFile(t, where, e.compress);
  if (!source) return source.error();
  e.data = std::move(source).value();
  const std::string ext = Lower(PathText(e.data.file.extension()));
  // The Format is guessed from the lowercased extension: .bmp gives 0, .png gives 1, anything else
  // 2. A Format key met in the loop below overrides the guess.
  e.record.Format = ext == ".bmp" ? 0 : ext == ".png" ? 1 : 2;
  for (auto&& [key, node] : t) {
    if (key.str() == "file" || key.str() == "compress") continue;
    GB_TRY(SetField(MaskFields(), key.str(), node, e.record, where));
  }
  // This check comes after the loop and is skipped when Format is given, so an explicit Format
  // allows any file.
  if (!t.contains("Format") && ext != ".bmp" && ext != ".png" && ext != ".gif") {
    return Problem(t, where + "file", "a mask is a .bmp, .png or .gif picture (or give its Format)");
  }
  return {};
}

Status ManifestReader::ReadEntry(const toml::table& t, const std::string& where,
                                 PackageEntry<MelodyRecord>& e) const {
  auto source = EntryFile(t, where, e.compress);
  if (!source) return source.error();
  e.data = std::move(source).value();
  GB_TRY(ReadExt(t, where, e.data, e.record.Ext));
  for (auto&& [key, node] : t) {
    if (key.str() == "file" || key.str() == "compress" || key.str() == "Ext") continue;
    GB_TRY(SetField(MelodyFields(), key.str(), node, e.record, where));
  }
  return {};
}

template <typename Record>
Status ManifestReader::ReadEntries(const toml::node& node, std::string_view name,
                                   std::vector<PackageEntry<Record>>& out) const {
  const toml::array* list = node.as_array();
  if (!list) return Problem(node, name, "expected an array of tables ([[" + std::string(name) + "]])");
  for (size_t i = 0; i < list->size(); ++i) {
    // Prefixes field names in messages, as in "items[3].Caption".
    const std::string where = std::string(name) + "[" + std::to_string(i) + "].";
    const toml::table* t = (*list)[i].as_table();
    if (!t) return Problem((*list)[i], where, "expected a table");
    PackageEntry<Record> e;
    // Items start from DefaultItemRecord. Masks and melodies start from default-constructed
    // records.
    if constexpr (std::is_same_v<Record, ItemRecord>) e.record = DefaultItemRecord();
    GB_TRY(ReadEntry(*t, where, e));
    out.push_back(std::move(e));
  }
  return {};
}

Status ManifestReader::ReadTopLevel(const toml::table& root, PackageContent& c) {
  // Read before the walk, so every entry sees the manifest's default wherever the key sits in the
  // file.
  if (const toml::node* n = root.get("compress")) {
    auto m = CompressMode(*n, "compress");
    if (!m) return m.error();
    compress_ = *m;
  }
  for (auto&& [key, node] : root) {
    const std::string_view k = key.str();
    if (k == "compress") continue;
    if (k == "header") {
      if (!node.is_table()) return Problem(node, k, "expected a table");
      GB_TRY(ReadHeader(*node.as_table(), c));
    } else if (k == "strings") {
      if (!node.is_table()) return Problem(node, k, "expected a table");
      GB_TRY(ReadStrings(*node.as_table(), c.strings));
    } else if (k == "items") {
      GB_TRY(ReadEntries(node, k, c.items));
    } else if (k == "masks") {
      GB_TRY(ReadEntries(node, k, c.masks));
    } else if (k == "melodies") {
      GB_TRY(ReadEntries(node, k, c.melodies));
    } else if (k == "background" || k == "preview" || k == "banner") {
      // background, preview and banner are single file names, resolved like entry files.
      auto source = FileSource(node, std::string(k));
      if (!source) return source.error();
      (k == "background" ? c.background : k == "preview" ? c.preview : c.banner) = std::move(source).value();
    } else {
      return Problem(node, k, "unknown field");
    }
  }
  return {};
}

Result<PackageContent> ManifestReader::Read() {
  toml::table root;
  try {
    // parse_file reports bad TOML by throwing parse_error, which is turned into an error carrying
    // the line.
    root = toml::parse_file(PathText(path_));
  } catch (const toml::parse_error& e) {
    return Fail(PathText(path_) + ":" + std::to_string(e.source().begin.line) + ": " +
                std::string(e.description()));
  }
  PackageContent c = DefaultContent();
  GB_TRY(ReadTopLevel(root, c));
  // When the header names no BackgroundExt, the extension is taken from the background file;
  // "sky.jpeg" gives ".jpeg". Both a derived and a given value must pass IsSafeExtension.
  if (c.background && !root["header"]["BackgroundExt"]) c.header.BackgroundExt = PathText(c.background->file.extension());
  if (c.background && !IsSafeExtension(c.header.BackgroundExt)) {
    return Problem(*root.get("background"), "background",
                   "extension \"" + c.header.BackgroundExt + "\": expected a dot and 1 to 4 letters or digits");
  }
  // This runs after the walk because masks may appear after items in the file. With two masks,
  // MaskIndex may be -1, 0 or 1; 2 fails.
  for (size_t i = 0; i < c.items.size(); ++i) {
    const int32_t mask = c.items[i].record.MaskIndex;
    if (mask < -1 || mask >= static_cast<int32_t>(c.masks.size())) {
      return Fail(PathText(path_) + ": items[" + std::to_string(i) + "].MaskIndex: " +
                  std::to_string(mask) + " names no mask (there are " + std::to_string(c.masks.size()) + ")");
    }
  }
  return c;
}

}  // namespace

// Serves as the base for manifest builds and for folder builds alike. 0x00FFFFFF is white in the
// stored 0x00BBGGRR order, and every effect from 1 to 116 is selected.
PackageContent DefaultContent() {
  PackageContent c;
  PackageHeader& h = c.header;
  h.Seconds = 5;
  h.GradientStyle = 1;
  h.Loop = 1;
  h.ExitMouseMove = 1;
  h.ExitMouseButton = 1;
  h.ExitKeyboard = 1;
  h.ExitESC = 1;
  h.EffectSpeed = 5;
  h.OverlayPosition = 3;
  h.OverlayColor = 0x00FFFFFF;
  h.OverlaySize = 12;
  h.OverlayMargin = 20;
  h.OverlayTransparent = 1;
  h.OverlaySmooth = 1;
  h.OverlayShadow = 1;
  for (int e = 1; e <= 116; ++e) c.strings.Effect += static_cast<char>(e);
  return c;
}

ItemRecord DefaultItemRecord() {
  ItemRecord r;
  r.CaptionPosition = 5;
  r.CaptionColor = 0x00FFFFFF;
  r.CaptionMargin = 20;
  r.CaptionSize = 16;
  r.CaptionTransparent = 1;
  r.CaptionSmooth = 1;
  r.CaptionShadow = 1;
  return r;
}

// kYes and kNo decide outright; kAuto compresses unless the extension is in kAlreadyCompressed.
bool ShouldCompress(Compress mode, const fs::path& file) {
  if (mode != Compress::kAuto) return mode == Compress::kYes;
  return !IsOneOf(file, kAlreadyCompressed);
}

Result<PackageContent> LoadManifest(const fs::path& manifest) {
  return ManifestReader(manifest).Read();
}

Result<PackageContent> ContentFromFolder(const fs::path& folder, const FolderOptions& options) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail(PathText(folder) + ": not a folder");
  std::vector<fs::path> pictures;
  // Only the folder's top level is scanned, and files that are not pictures are ignored. Sorting
  // by path gives a stable item order whatever the directory listing order.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && IsPictureFile(entry.path())) pictures.push_back(entry.path());
  }
  // Iteration errors land in ec, so they are reported after the loop rather than thrown.
  if (ec) return Fail(PathText(folder) + ": " + ec.message());
  if (pictures.empty()) {
    return Fail(PathText(folder) +
                ": no pictures (.jpg, .png, .gif, .bmp, .tif, .ico, .webp, .heic, .avif, .wmf or .emf files) in it");
  }
  std::sort(pictures.begin(), pictures.end());

  PackageContent c = DefaultContent();
  for (const fs::path& p : pictures) {
    ItemEntry e;
    e.record = DefaultItemRecord();
    // Ext keeps the file's extension as written, case included.
    e.record.Ext = PathText(p.extension());
    e.data = PayloadSource::File(p);
    e.compress = ShouldCompress(options.compress, p);
    c.items.push_back(std::move(e));
  }
  std::string title = options.title;
  // A trailing separator survives lexically_normal and leaves an empty filename. For "." run in
  // /home/u/pics, the normal form "/home/u/pics/" has an empty filename, so the parent
  // "/home/u/pics" supplies "pics".
  if (title.empty()) title = PathText(fs::absolute(folder).lexically_normal().filename());
  if (title.empty()) title = PathText(fs::absolute(folder).lexically_normal().parent_path().filename());
  // The title must convert to Windows-1252, just as manifest strings must.
  if (!Utf8ToWin1252(title)) return Fail("title \"" + title + "\": " + Utf8ToWin1252(title).message());
  c.strings.Title = title;
  if (!options.preview.empty()) {
    // The preview only has to exist here; nothing in this step checks that it is a picture.
    if (!fs::is_regular_file(options.preview, ec)) return Fail(PathText(options.preview) + ": no such file");
    c.preview = PayloadSource::File(options.preview);
  }
  return c;
}

}  // namespace gb::pack
