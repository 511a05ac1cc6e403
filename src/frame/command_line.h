// The saver's roles and how the command line chooses them: the screen-saver convention (a switch
// sign "/" or "-" and a letter) and, on desktops hosted by XScreenSaver, its own forms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gb {

enum class Role {
  Saver,     // full screen, or drawing into a host's window (window set)
  Preview,   // the small preview inside a host's window
  Config,    // the configuration panel
  Password,  // change the saver password: nothing to change on this platform
};

struct RoleChoice {
  Role role = Role::Config;
  // The host window to draw into (preview, or a saver hosted in a foreign window). Absent for a
  // full-screen saver and for the configuration panel.
  std::optional<uint64_t> window;
  // Draw on the root window of the display (XScreenSaver's -root).
  bool root = false;
  // The letter that chose the role, upper-cased ('S', 'P', 'A', 'C', ...), 0 when none.
  char letter = 0;
  // Why the role cannot run (a missing or malformed window number); empty when it can. A role
  // with an error ends at once with that message and a failure status.
  std::string error;
  // The window the role's dialog belongs to: the display settings' window that starts the panel
  // ("/c:1234") or the password change ("/a 1234"). Absent when none was given or it is no number.
  std::optional<uint64_t> parent;
  // The host window's number as it was given ("0x1a2b" stays so), for messages about it.
  std::string windowText;
};

// Chooses the role from the arguments (without the program name) and the value of the
// XSCREENSAVER_WINDOW environment variable (empty when unset).
//
// The host's forms come first: "-root" and "-window-id ID" make a saver run (the letter rule would
// read them as the configuration panel); with XSCREENSAVER_WINDOW set, "-root" means that window.
// Then the convention: the second character of the first
// argument, upper-cased, picks the role — S saver, P preview (window number in the second
// argument, or after a colon: "/p:1234"), A password, anything else the panel. The panel's and the
// password dialog's parent window follows in the same two forms ("/c:1234", "/a 1234"). With no switch argument at all, a set
// XSCREENSAVER_WINDOW means the host started us to draw into that window; otherwise the panel opens.
//
// A host form or a preview whose window number is missing or malformed keeps its role and carries
// an error: only a host starts these forms, and nobody would see a panel opened in their place.
RoleChoice ChooseRole(std::span<const std::string> args, std::string_view xscreensaverWindow);

// A window number in decimal or, with a 0x prefix, hexadecimal; nothing when it is not one.
std::optional<uint64_t> ParseWindowId(std::string_view text);

}  // namespace gb
