#include "settings/toml_settings_store.h"

#include <limits>
#include <sstream>
#include <toml++/toml.h>

#include "base/path_text.h"
#include "platform/settings_file.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

// toml++ writes strings as they are: text that is not UTF-8 would make the file unreadable.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

Result<toml::table> ParseFile(const fs::path& path) {
  Result<std::optional<std::string>> text = ReadSettingsFile(path);
  if (!text) return text.error();
  if (!text->has_value()) return toml::table{};
  try {
    return toml::parse(**text, PathText(path));
  } catch (const toml::parse_error& e) {
    std::ostringstream message;
    message << PathText(path) << ": " << e.description() << " (line " << e.source().begin.line << ", column "
            << e.source().begin.column << ")";
    return Fail(message.str());
  }
}

// A table inside `parent`, or nullptr when there is none; an error when the name holds something
// other than a table.
Result<toml::table*> Subtable(toml::table& parent, const std::string& name, const fs::path& path) {
  toml::node* node = parent.get(name);
  if (!node) return static_cast<toml::table*>(nullptr);
  if (!node->is_table()) return Fail(PathText(path) + ": \"" + name + "\" is not a table");
  return node->as_table();
}

// The integers of the file are 32-bit values: stored as signed or, as a DWORD is, as unsigned.
SettingValue FromNode(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::integer: {
      int64_t v = node.as_integer()->get();
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
        return ForeignSettingValue{"an integer beyond 32 bits"};
      return static_cast<int32_t>(static_cast<uint32_t>(v));
    }
    case toml::node_type::string: return node.as_string()->get();
    case toml::node_type::floating_point: return ForeignSettingValue{"a real number"};
    case toml::node_type::boolean: return ForeignSettingValue{"a boolean"};
    case toml::node_type::array: return ForeignSettingValue{"an array"};
    case toml::node_type::table: return ForeignSettingValue{"a table"};
    default: return ForeignSettingValue{"a date or time"};
  }
}

// The file written through: a settings file that is a link to a file elsewhere stays a link.
fs::path WriteTarget(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_symlink(file, ec)) return file;
  fs::path resolved = fs::canonical(file, ec);
  return ec ? file : resolved;
}

// The file's text with `values` written into the title's table, everything else kept.
Result<std::string> MergedText(const fs::path& target, const std::string& title, const SettingValues& values) {
  Result<toml::table> root = ParseFile(target);
  if (!root) return root.error();
  Result<toml::table*> savers = Subtable(*root, "savers", target);
  if (!savers) return savers.error();
  if (!*savers) *savers = root->insert_or_assign("savers", toml::table{}).first->second.as_table();
  Result<toml::table*> table = Subtable(**savers, title, target);
  if (!table) return table.error();
  if (!*table) *table = (*savers)->insert_or_assign(title, toml::table{}).first->second.as_table();

  for (const NamedSettingValue& v : values) {
    if (const int32_t* number = std::get_if<int32_t>(&v.value)) {
      (*table)->insert_or_assign(v.name, int64_t{*number});
    } else if (const std::string* text = std::get_if<std::string>(&v.value)) {
      if (!IsUtf8(*text)) return Fail("settings of \"" + title + "\": \"" + v.name + "\" is not UTF-8 text");
      (*table)->insert_or_assign(v.name, *text);
    } else {
      return Fail("settings of \"" + title + "\": \"" + v.name + "\" has a type the settings file cannot hold");
    }
  }
  std::ostringstream text;
  text << *root << '\n';
  return text.str();
}

}  // namespace

Result<fs::path> TomlSettingsStore::DefaultPath() {
  fs::path base;
  GB_TRY_ASSIGN(base, UserConfigFolder());
  return base / "glimmerbox" / "settings.toml";
}

Result<std::optional<SettingValues>> TomlSettingsStore::Read(std::string_view key) {
  using Found = std::optional<SettingValues>;
  Result<toml::table> root = ParseFile(file_);
  if (!root) return root.error();
  Result<toml::table*> savers = Subtable(*root, "savers", file_);
  if (!savers) return savers.error();
  if (!*savers) return Found();
  Result<toml::table*> table = Subtable(**savers, std::string(key), file_);
  if (!table) return table.error();
  if (!*table) return Found();
  SettingValues values;
  for (const auto& [name, node] : **table) values.push_back({std::string(name.str()), FromNode(node)});
  return Found(std::move(values));
}

std::string TomlSettingsStore::Location() const { return PathText(file_); }

Status TomlSettingsStore::Write(std::string_view key, const SettingValues& values) {
  if (!IsUtf8(key)) return Fail("settings title is not UTF-8 text");
  fs::path target = WriteTarget(file_);
  fs::path folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Fail("cannot create " + PathText(folder) + ": " + ec.message());

  // The file is read under the lock and the lock is held until the new file is in place: another
  // saver's panel writing at the same moment reads the file only after this write, so neither
  // loses the other's table.
  return WithSettingsFolderLocked(folder, [&]() -> Status {
    std::string text;
    GB_TRY_ASSIGN(text, MergedText(target, std::string(key), values));
    return ReplaceSettingsFile(target, text);
  });
}

}  // namespace gb
