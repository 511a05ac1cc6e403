/*
 * Turns a parsed Package into two reports: an ordered JSON object holding every header, string and
 * record field, and a fixed-width text summary for reading. Both walk the field tables
 * (HeaderFields, ItemFields, MaskFields, MelodyFields, StringFields), so keys and settings come
 * out in table order. Text fields that the numeric tables lack are inserted at their layout
 * offsets. Small helpers format payload storage, effect selections and one-line text. Nothing is
 * shared between calls apart from one static set of layout field names.
 */
#include "tools/glimmerbox-pack/inspect.h"

#include <cstdio>
#include <set>

namespace gb::pack {
namespace {

using Json = nlohmann::ordered_json;

// Because ordered_json keeps insertion order, the keys follow the field table rather than
// alphabetical order.
template <typename Record>
Json Numbers(std::span<const NumberField<Record>> fields, const Record& r) {
  Json j = Json::object();
  for (const auto& f : fields) j[std::string(f.name)] = f.Get(r);
  return j;
}

// Record fields in layout order: numbers before the text field at the given offset, then the rest.
Json ItemJson(const ItemRecord& r) {
  // The three text fields are absent from ItemFields. Each is inserted just before the numeric
  // field at the offset it precedes, so keys follow the record layout. A text field whose offset
  // matches no numeric field is left out.
  Json j = Json::object();
  for (const auto& f : ItemFields()) {
    if (f.offset == 20) j["Ext"] = Win1252ToUtf8(r.Ext);
    if (f.offset == 288) j["CaptionFont"] = r.CaptionFont;
    if (f.offset == 548) j["Caption"] = r.Caption;
    j[std::string(f.name)] = f.Get(r);
  }
  return j;
}

Json MelodyJson(const MelodyRecord& r) {
  Json j = Numbers(MelodyFields(), r);
  j["Ext"] = Win1252ToUtf8(r.Ext);
  return j;
}

// snprintf truncates anything past 511 characters and still ends the buffer with a terminator, so
// the returned string is at most 511 bytes.
std::string Printf(const char* format, auto... args) {
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

// Both forms are 37 characters wide: "zlib " plus 11 digits, " -> ", 11 digits and " bytes",
// against "raw  " plus 11 digits, " bytes" and 15 spaces. An item's caption therefore starts in
// the same column either way.
std::string Storage(int32_t size, int32_t compressedSize) {
  if (compressedSize > 0) return Printf("zlib %11d -> %11d bytes", compressedSize, size);
  return Printf("raw  %11d bytes               ", size);
}

// "1-116" or "1, 5, 7-9": the effect numbers of a selection string.
std::string EffectList(const std::string& effect) {
  // Runs of consecutive byte values collapse into ranges. For the bytes 1, 2, 3, 5, j advances
  // from 0 to 2 to give "1-3", then i becomes 3 and "5" follows, producing "1-3, 5".
  std::string out;
  for (size_t i = 0; i < effect.size();) {
    size_t j = i;
    while (j + 1 < effect.size() && static_cast<uint8_t>(effect[j + 1]) == static_cast<uint8_t>(effect[j]) + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(static_cast<uint8_t>(effect[i]));
    if (j > i) out += "-" + std::to_string(static_cast<uint8_t>(effect[j]));
    i = j + 1;
  }
  // An empty selection prints "none" rather than an empty field.
  return out.empty() ? "none" : out;
}

// Text on one line of the summary: line breaks and tabs shown as \n, \r and \t, cut to `most` bytes.
std::string OneLine(const std::string& text, size_t most) {
  // The cut counts bytes of the source text, so the escaped result can be longer than `most`.
  std::string out;
  for (char c : text.substr(0, most)) {
    out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
  }
  return out;
}

}  // namespace

// Fills "header", "strings", "items", "masks" and "melodies" in that order. A package with no
// records still gets an empty array for each record list.
Json PackageJson(const Package& pkg) {
  Json j = Json::object();
  Json header = Json::object();
  for (const auto& f : HeaderFields()) {
    // BackgroundExt is not in HeaderFields, so it is placed before the field at offset 113,
    // following the header layout.
    if (f.offset == 113) header["BackgroundExt"] = Win1252ToUtf8(pkg.Header.BackgroundExt);
    header[std::string(f.name)] = f.Get(pkg.Header);
  }
  j["header"] = std::move(header);

  Json strings = Json::object();
  for (const StringField& f : StringFields()) {
    const std::string& s = pkg.Strings.*f.member;
    // Effect holds one byte per effect number rather than text, so it is written as numbers and
    // not as a JSON string.
    if (f.member == &PackageStrings::Effect) {
      Json bytes = Json::array();
      for (char c : s) bytes.push_back(static_cast<uint8_t>(c));
      strings[std::string(f.name)] = std::move(bytes);
    } else {
      strings[std::string(f.name)] = s;
    }
  }
  j["strings"] = std::move(strings);

  j["items"] = Json::array();
  for (const ItemRecord& r : pkg.Items) j["items"].push_back(ItemJson(r));
  j["masks"] = Json::array();
  for (const MaskRecord& r : pkg.Masks) j["masks"].push_back(Numbers(MaskFields(), r));
  j["melodies"] = Json::array();
  for (const MelodyRecord& r : pkg.Melodies) j["melodies"].push_back(MelodyJson(r));
  return j;
}

std::string PackageSummary(const Package& pkg) {
  const PackageHeader& h = pkg.Header;
  // The layout supplies the offsets the header lacks. The strings size is the span from the
  // strings start to the trailer.
  const PackageLayout l = LayoutOf(h);
  std::string out;
  out += Printf("Title:      %s\n", pkg.Strings.Title.c_str());
  out += Printf("File:       %lld bytes: program %lld, package %d\n", static_cast<long long>(h.ExeSize),
                static_cast<long long>(l.packageStart), h.PackageSize);
  out += Printf("Sections:   data %d, preview %d, banner %d, item table %d, mask table %d,\n", h.DataSize,
                h.PreviewSize, h.BannerSize, h.ItemTableSize, h.MaskTableSize);
  out += Printf("            background %d (inflates to %d, %s), music %d, strings %lld\n", h.BackgroundSize,
                h.BackgroundFullSize, h.BackgroundExt.empty() ? "no extension" : Win1252ToUtf8(h.BackgroundExt).c_str(),
                h.MusicSize, static_cast<long long>(l.trailerStart - l.stringsStart));

  // These fields already appear in the File and Sections lines, so the Settings block skips them.
  static const std::set<std::string_view> kLayout = {
      "PackageSize", "ExeSize",       "ItemCount",   "MelodyCount", "MaskCount", "ItemTableSize",
      "BackgroundSize", "BackgroundFullSize", "MaskTableSize", "PreviewSize", "MusicSize", "BannerSize",
      "DataSize"};
  out += "Settings:  ";
  // 11 is the width of "Settings:  ", and each continuation line is indented by the same 11
  // spaces.
  int column = 11;
  for (const auto& f : HeaderFields()) {
    if (kLayout.count(f.name)) continue;
    // BackColor1 and BackColor2 end in a digit and so miss the "Color" suffix test; the prefix
    // test catches them. Colours print as eight hex digits, for example OverlayColor=0x00FFFFFF.
    const bool colour = f.name.ends_with("Color") || f.name.starts_with("BackColor");
    const std::string value = colour ? Printf("0x%08X", static_cast<uint32_t>(f.Get(h))) : std::to_string(f.Get(h));
    const std::string entry = " " + std::string(f.name) + "=" + value;
    // A line wraps before any entry that would take it past column 100. Each entry carries its own
    // leading space.
    if (column + entry.size() > 100) {
      out += "\n           ";
      column = 11;
    }
    out += entry;
    column += static_cast<int>(entry.size());
  }
  out += "\nStrings:\n";
  for (const StringField& f : StringFields()) {
    if (f.member == &PackageStrings::Effect) continue;
    const std::string& s = pkg.Strings.*f.member;
    // Empty strings are skipped, and names are padded to 12 columns so the texts line up. Effect
    // is printed separately as ranges.
    if (!s.empty()) out += "  " + Printf("%-12s ", std::string(f.name).c_str()) + OneLine(s, 80) + "\n";
  }
  out += "  Effect       " + EffectList(pkg.Strings.Effect) + "\n";

  out += Printf("Items (%zu):\n", pkg.Items.size());
  for (size_t i = 0; i < pkg.Items.size(); ++i) {
    const ItemRecord& r = pkg.Items[i];
    out += Printf("  %03zu %-5s %s", i, Win1252ToUtf8(r.Ext).c_str(), Storage(r.Size, r.CompressedSize).c_str());
    if (!r.Caption.empty()) out += "  \"" + OneLine(r.Caption, 40) + "\"";
    out += "\n";
  }
  static const char* kFormats[] = {"BMP", "PNG", "GIF"};
  out += Printf("Masks (%zu):\n", pkg.Masks.size());
  for (size_t i = 0; i < pkg.Masks.size(); ++i) {
    const MaskRecord& r = pkg.Masks[i];
    // Format 0, 1 and 2 show as BMP, PNG and GIF; any larger value also shows as GIF.
    out += Printf("  %03zu %-5s %s\n", i, kFormats[std::min<int>(r.Format, 2)],
                  Storage(r.Size, r.CompressedSize).c_str());
  }
  out += Printf("Melodies (%zu):\n", pkg.Melodies.size());
  for (size_t i = 0; i < pkg.Melodies.size(); ++i) {
    const MelodyRecord& r = pkg.Melodies[i];
    out += Printf("  %03zu %-5s %s\n", i, Win1252ToUtf8(r.Ext).c_str(), Storage(r.Size, r.CompressedSize).c_str());
  }
  return out;
}

}  // namespace gb::pack
