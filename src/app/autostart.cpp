/*
 * Builds a desktop autostart entry whose Exec line runs the given argv, and writes or deletes it
 * under configFolder/autostart. Each argument is checked for control characters, quoted where it
 * holds reserved characters, and the joined line gets the string-value backslash escape on top.
 */
#include "app/autostart.h"

#include <string_view>
#include <system_error>

#include "base/path_text.h"
#include "platform/settings_file.h"

namespace gb {

namespace fs = std::filesystem;

namespace {

// Characters that make an Exec argument need quotes, and those escaped inside the quotes.
constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

bool HasControlCharacter(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

std::string QuoteArgument(std::string_view argument) {
  std::string out;
  // An empty argument is quoted to "" so it still counts as one argument.
  bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (char c : argument) {
    if (c == '%') {
      out += "%%";  // a field code otherwise
      continue;
    }
    // Every escaped character is also in kReserved, so an unquoted argument never holds one.
    if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// A desktop entry string value: its own backslash escape is applied over the quoting above.
std::string EscapeString(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

fs::path AutostartFile(const fs::path& configFolder) { return configFolder / "autostart" / kAutostartFileName; }

Result<std::string> DesktopExecValue(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& argument : argv) {
    // Rejected before quoting, because a line break would end the Exec line early.
    if (HasControlCharacter(argument))
      return Fail("an autostart entry cannot hold a line break or control character: \"" + argument + "\"");
    if (!line.empty()) line += ' ';
    line += QuoteArgument(argument);
  }
  // Example: the argument a b\c is quoted to "a b\\c", and this step doubles each backslash to
  // give "a b\\\\c".
  return EscapeString(line);
}

Result<std::string> AutostartEntryText(const std::vector<std::string>& argv) {
  Result<std::string> exec = DesktopExecValue(argv);
  if (!exec) return exec.error();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Glimmerbox idle watcher\n"
         "Comment=Starts the chosen Glimmerbox saver when the session is idle\n"
         "Exec=" + *exec + "\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Status InstallAutostart(const fs::path& configFolder, const std::vector<std::string>& argv) {
  Result<std::string> text = AutostartEntryText(argv);
  if (!text) return text.error();
  fs::path file = AutostartFile(configFolder);
  std::error_code ec;
  // An existing folder is no error, so only a real failure sets ec.
  fs::create_directories(file.parent_path(), ec);
  if (ec) return Fail("cannot make the autostart folder " + PathText(file.parent_path()) + ": " + ec.message());
  return ReplaceSettingsFile(file, *text);
}

Status RemoveAutostart(const fs::path& configFolder, bool& removed) {
  fs::path file = AutostartFile(configFolder);
  std::error_code ec;
  // A missing file gives false with no error, so removing an absent entry succeeds and removed
  // reports whether one existed.
  removed = fs::remove(file, ec);
  if (ec) return Fail("cannot remove " + PathText(file) + ": " + ec.message());
  return {};
}

}  // namespace gb
