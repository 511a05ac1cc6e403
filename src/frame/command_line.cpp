#include "frame/command_line.h"

#include <cctype>
#include <charconv>

namespace gb {

std::optional<uint64_t> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

std::optional<RoleChoice> HostForm(std::span<const std::string> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-root" || args[i] == "--root") return RoleChoice{Role::Saver, std::nullopt, true, 'S'};
    if ((args[i] == "-window-id" || args[i] == "--window-id") && i + 1 < args.size()) {
      if (auto id = ParseWindowId(args[i + 1])) return RoleChoice{Role::Saver, id, false, 'S'};
    }
  }
  return std::nullopt;
}

}  // namespace

RoleChoice ChooseRole(std::span<const std::string> args, std::string_view xscreensaverWindow) {
  if (auto host = HostForm(args)) {
    // XScreenSaver names its own window, the virtual root, in the environment: "-root" then means
    // that window, not the display's real root.
    if (host->root) {
      if (auto id = ParseWindowId(xscreensaverWindow)) return RoleChoice{Role::Saver, id, false, 'S'};
    }
    return *host;
  }

  bool hasSwitch = !args.empty() && args[0].size() >= 2 && (args[0][0] == '/' || args[0][0] == '-');
  if (!hasSwitch && !xscreensaverWindow.empty()) {
    if (auto id = ParseWindowId(xscreensaverWindow)) return RoleChoice{Role::Saver, id, false, 'S'};
  }
  if (args.empty() || args[0].size() < 2) return RoleChoice{};

  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(args[0][1])));
  switch (letter) {
    case 'S':
      return RoleChoice{Role::Saver, std::nullopt, false, letter};
    case 'P': {
      // A preview without a usable window number has nowhere to draw; it still takes the role and
      // simply shows nothing.
      std::optional<uint64_t> window;
      if (args.size() > 1) window = ParseWindowId(args[1]);
      return RoleChoice{Role::Preview, window, false, letter};
    }
    case 'A':
      return RoleChoice{Role::Password, std::nullopt, false, letter};
    default:
      return RoleChoice{Role::Config, std::nullopt, false, letter};
  }
}

}  // namespace gb
