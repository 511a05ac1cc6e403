#include "settings/toml_settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <toml++/toml.h>

namespace gb {
namespace {

namespace fs = std::filesystem;

// Closes a POSIX descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

Error SystemError(const std::string& what, const fs::path& path) {
  return Fail(what + " " + path.string() + ": " + std::strerror(errno));
}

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

// The file's text; std::nullopt when there is no file.
Result<std::optional<std::string>> ReadText(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return SystemError("cannot open", path);
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("cannot read", path);
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return std::optional<std::string>(std::move(text));
}

Result<toml::table> ParseFile(const fs::path& path) {
  Result<std::optional<std::string>> text = ReadText(path);
  if (!text) return text.error();
  if (!text->has_value()) return toml::table{};
  try {
    return toml::parse(**text, path.string());
  } catch (const toml::parse_error& e) {
    std::ostringstream message;
    message << path.string() << ": " << e.description() << " (line " << e.source().begin.line << ", column "
            << e.source().begin.column << ")";
    return Fail(message.str());
  }
}

// A table inside `parent`, or nullptr when there is none; an error when the name holds something
// other than a table.
Result<toml::table*> Subtable(toml::table& parent, const std::string& name, const fs::path& path) {
  toml::node* node = parent.get(name);
  if (!node) return static_cast<toml::table*>(nullptr);
  if (!node->is_table()) return Fail(path.string() + ": \"" + name + "\" is not a table");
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

// Writes `text` to a new file beside `target` and renames it over `target`, so a reader sees the
// old file or the new one, never a part. The new file keeps the old one's permissions (0600 for a
// first file).
Status ReplaceFile(const fs::path& target, const std::string& text) {
  std::string temp = (target.parent_path() / (target.filename().string() + ".XXXXXX")).string();
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return SystemError("cannot create a file beside", target);
  auto fail = [&](const char* what) {
    Error error = SystemError(what, temp);
    ::unlink(temp.c_str());
    return error;
  };
  struct stat old{};
  if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail("cannot set the mode of");
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write");
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot flush");
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot rename");
  return {};
}

// The file written through: a settings file that is a link to a file elsewhere stays a link.
fs::path WriteTarget(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_symlink(file, ec)) return file;
  fs::path resolved = fs::canonical(file, ec);
  return ec ? file : resolved;
}

}  // namespace

Result<fs::path> TomlSettingsStore::DefaultPath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (configHome && *configHome == '/') {
    base = configHome;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
    base = fs::path(user->pw_dir) / ".config";
  } else {
    return Fail("no folder for the settings: neither XDG_CONFIG_HOME nor HOME is set");
  }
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

Status TomlSettingsStore::Write(std::string_view key, const SettingValues& values) {
  if (!IsUtf8(key)) return Fail("settings title is not UTF-8 text");
  fs::path target = WriteTarget(file_);
  fs::path folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Fail("cannot create " + folder.string() + ": " + ec.message());

  // Held until the new file is in place: another saver's panel writing at the same moment reads
  // the file only after this write, so neither loses the other's table.
  Fd lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lock) return SystemError("cannot open", folder);
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return SystemError("cannot lock", folder);
  }

  Result<toml::table> root = ParseFile(target);
  if (!root) return root.error();
  Result<toml::table*> savers = Subtable(*root, "savers", target);
  if (!savers) return savers.error();
  if (!*savers) *savers = root->insert_or_assign("savers", toml::table{}).first->second.as_table();
  std::string title(key);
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
  GB_TRY(ReplaceFile(target, text.str()));
  if (::fsync(lock.get()) != 0) return SystemError("cannot flush", folder);
  return {};
}

}  // namespace gb
