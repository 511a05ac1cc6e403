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

RoleChoice HostedSaver(std::optional<uint64_t> window, std::string error = {}, std::string_view windowText = {}) {
  return RoleChoice{Role::Saver, window, false, 'S', std::move(error), std::nullopt, std::string(windowText)};
}

RoleChoice FromHostWindowVariable(std::string_view value) {
  if (auto id = ParseWindowId(value)) return HostedSaver(id, {}, value);
  return HostedSaver(std::nullopt, "XSCREENSAVER_WINDOW is not a window number: \"" + std::string(value) + "\"");
}

std::optional<RoleChoice> HostForm(std::span<const std::string> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-root" || args[i] == "--root") return RoleChoice{Role::Saver, std::nullopt, true, 'S', {}, std::nullopt, {}};
    if (args[i] == "-window-id" || args[i] == "--window-id") {
      if (i + 1 >= args.size()) return HostedSaver(std::nullopt, args[i] + " needs a window number");
      if (auto id = ParseWindowId(args[i + 1])) return HostedSaver(id, {}, args[i + 1]);
      return HostedSaver(std::nullopt, args[i] + ": not a window number: \"" + args[i + 1] + "\"");
    }
  }
  return std::nullopt;
}

}  // namespace

RoleChoice ChooseRole(std::span<const std::string> args, std::string_view xscreensaverWindow) {
  if (auto host = HostForm(args)) {
    // XScreenSaver names its own window, the virtual root, in the environment: "-root" then means
    // that window, not the display's real root.
    if (host->root && !xscreensaverWindow.empty()) return FromHostWindowVariable(xscreensaverWindow);
    return *host;
  }

  bool hasSwitch = !args.empty() && args[0].size() >= 2 && (args[0][0] == '/' || args[0][0] == '-');
  if (!hasSwitch && !xscreensaverWindow.empty()) return FromHostWindowVariable(xscreensaverWindow);
  if (args.empty() || args[0].size() < 2) return RoleChoice{};

  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(args[0][1])));
  // The window number after the switch: attached with a colon, as the system starts the preview
  // and the panel ("/p:1234", "/c:1234"), or as the next argument ("/p 1234", "/a 1234").
  std::optional<std::string_view> number;
  if (args[0].size() > 2 && args[0][2] == ':') {
    number = std::string_view(args[0]).substr(3);
  } else if (args.size() >= 2) {
    number = args[1];
  }
  switch (letter) {
    case 'S':
      return RoleChoice{Role::Saver, std::nullopt, false, letter, {}, std::nullopt, {}};
    case 'P': {
      // A preview without a usable window number has nowhere to draw: it ends at once.
      RoleChoice preview{Role::Preview, std::nullopt, false, letter, {}, std::nullopt, {}};
      if (!number) {
        preview.error = args[0] + " needs the number of the window to draw into";
      } else if (auto id = ParseWindowId(*number)) {
        preview.window = id;
        preview.windowText = *number;
      } else {
        preview.error = args[0] + ": not a window number: \"" + std::string(*number) + "\"";
      }
      return preview;
    }
    case 'A': {
      RoleChoice password{Role::Password, std::nullopt, false, letter, {}, std::nullopt, {}};
      if (number) password.parent = ParseWindowId(*number);
      return password;
    }
    default: {
      // A parent that is no number leaves the panel on its own.
      RoleChoice config{Role::Config, std::nullopt, false, letter, {}, std::nullopt, {}};
      if (number) config.parent = ParseWindowId(*number);
      return config;
    }
  }
}

}  // namespace gb
