/*
 * Tests ChooseRole, which turns a saver's argument list and a second text (the XScreenSaver window
 * value) into a role, an optional window, a root flag, an optional parent window, the window
 * number's original text and an error message. It also tests ParseWindowId, which reads a window
 * number. Each test walks a table of rows. Each row's arguments are joined into a label, so a
 * failing check names its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/command_line.h"

namespace gb {
namespace {

// One row: the arguments, the second text, and the expected role, window and root flag. unusable
// defaults to false, so rows that are accepted leave it out.
struct RoleCase {
  std::vector<std::string> args;
  std::string xscreensaverWindow;
  Role role;
  std::optional<uint64_t> window;
  bool root;
  bool unusable = false;  // the role cannot run: an error and a failure status, nothing else
};

// The table shows these rules. No arguments and an empty second text give Config. The letter after
// a slash or dash is read in either case, and arguments after /S are ignored. /p takes the next
// argument as decimal or hex (0x2a gives 42); if it is missing or not a number, the row fails.
// -root with an empty second text sets root. With a number there, it becomes the window and root
// stays false. That text alone picks Saver, and an explicit letter overrides it. -window is not
// -window-id: its leading letter counts as an unknown letter and gives Config.
TEST(ChooseRole, FollowsTheScreenSaverConventionAndTheHostForms) {
  const RoleCase cases[] = {
      {{}, "", Role::Config, std::nullopt, false},
      {{"/s"}, "", Role::Saver, std::nullopt, false},
      {{"-S"}, "", Role::Saver, std::nullopt, false},
      {{"/S", "ignored"}, "", Role::Saver, std::nullopt, false},
      {{"/p", "1234"}, "", Role::Preview, 1234, false},
      {{"-P", "0x2a"}, "", Role::Preview, 42, false},
      {{"/p"}, "", Role::Preview, std::nullopt, false, true},
      {{"/p", "window"}, "", Role::Preview, std::nullopt, false, true},
      {{"/c"}, "", Role::Config, std::nullopt, false},
      {{"/c:4242"}, "", Role::Config, std::nullopt, false},
      {{"/x"}, "", Role::Config, std::nullopt, false},
      {{"/a", "77"}, "", Role::Password, std::nullopt, false},
      {{"-root"}, "", Role::Saver, std::nullopt, true},
      {{"-root"}, "0x600001", Role::Saver, 0x600001, false},  // XScreenSaver's virtual root
      {{"-window-id", "0x3c00007"}, "", Role::Saver, 0x3c00007, false},
      {{"-window-id", "nope"}, "", Role::Saver, std::nullopt, false, true},
      {{"-window-id"}, "", Role::Saver, std::nullopt, false, true},
      {{"--window-id", "12x"}, "", Role::Saver, std::nullopt, false, true},
      {{"-window-id", "0"}, "", Role::Saver, 0, false},  // a number: the back end checks the window
      {{"-root"}, "0xzz", Role::Saver, std::nullopt, false, true},
      {{}, "0x600001", Role::Saver, 0x600001, false},
      {{"/p", "99"}, "0x600001", Role::Preview, 99, false},  // an explicit role wins
      {{}, "garbage", Role::Saver, std::nullopt, false, true},
      {{"/y"}, "garbage", Role::Config, std::nullopt, false},  // an explicit letter wins
      {{"-window"}, "", Role::Config, std::nullopt, false},    // any other letter: the panel
  };
  for (const RoleCase& c : cases) {
    // Only the chosen role is checked here. A bad window still yields the role its letter names
    // (Preview for /p, Saver for -window-id), with an error beside it.
    RoleChoice got = ChooseRole(c.args, c.xscreensaverWindow);
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    EXPECT_EQ(got.role, c.role) << label << "| env " << c.xscreensaverWindow;
    EXPECT_EQ(got.window, c.window) << label;
    EXPECT_EQ(got.root, c.root) << label;
    // A usable row must leave error empty, even when no window came with it; an unusable row must
    // fill it. The message is streamed so a failure shows its text.
    EXPECT_EQ(!got.error.empty(), c.unusable) << label << "| env " << c.xscreensaverWindow << ": " << got.error;
  }
}

// Messages about the host's window say its number as the user or host gave it.
TEST(ChooseRole, KeepsTheWindowNumberAsGiven) {
  // windowText keeps the number exactly as given, such as the upper-case 0X1A2B after /p:. It is
  // empty when no window was given.
  const struct {
    std::vector<std::string> args;
    std::string xscreensaverWindow;
    std::string windowText;
  } cases[] = {
      {{"-window-id", "0x1a2b"}, "", "0x1a2b"},
      {{"-window-id", "6699"}, "", "6699"},
      {{"/p:0X1A2B"}, "", "0X1A2B"},
      {{"/p", "0x2a"}, "", "0x2a"},
      {{"-root"}, "0x600001", "0x600001"},
      {{}, "0x600001", "0x600001"},
      {{"/s"}, "", ""},
  };
  for (const auto& c : cases) {
    // The label uses the argument count and the expected text, since the vector itself is not
    // streamed.
    EXPECT_EQ(ChooseRole(c.args, c.xscreensaverWindow).windowText, c.windowText) << c.args.size() << " " << c.windowText;
  }
}

// What the system really sends a saver: the window number attached with a colon or as the next
// argument; the panel's and the password dialog's parent window are kept, never required.
TEST(ChooseRole, TheFormsWindowsSends) {
  // Adds the parent window that /c and /a may carry. It is kept when it parses; when it does not,
  // it is dropped without an error.
  struct Case {
    std::vector<std::string> args;
    Role role;
    std::optional<uint64_t> window;
    std::optional<uint64_t> parent;
    bool unusable = false;
  };
  // /p:1234 and /p 1234 mean the same. An empty or non-numeric value after /p: is an error.
  // /c:none gives no parent and no error. /C:0x10 gives parent 16.
  const Case cases[] = {
      {{"/s"}, Role::Saver, std::nullopt, std::nullopt},
      {{"/S"}, Role::Saver, std::nullopt, std::nullopt},
      {{"/p", "1234"}, Role::Preview, 1234, std::nullopt},
      {{"/p:1234"}, Role::Preview, 1234, std::nullopt},
      {{"/P:65880"}, Role::Preview, 65880, std::nullopt},
      {{"/p:"}, Role::Preview, std::nullopt, std::nullopt, true},
      {{"/p:12ab"}, Role::Preview, std::nullopt, std::nullopt, true},
      {{"/c"}, Role::Config, std::nullopt, std::nullopt},
      {{"/c:1234"}, Role::Config, std::nullopt, 1234},
      {{"/C:0x10"}, Role::Config, std::nullopt, 16},
      {{"/c:none"}, Role::Config, std::nullopt, std::nullopt},
      {{"/a", "1234"}, Role::Password, std::nullopt, 1234},
      {{"/a:99"}, Role::Password, std::nullopt, 99},
      {{"/a"}, Role::Password, std::nullopt, std::nullopt},
      {{}, Role::Config, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    RoleChoice got = ChooseRole(c.args, "");
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    EXPECT_EQ(got.role, c.role) << label;
    EXPECT_EQ(got.window, c.window) << label;
    EXPECT_EQ(got.parent, c.parent) << label;
    // None of these rows uses -root, so root must stay false for each of them.
    EXPECT_FALSE(got.root) << label;
    EXPECT_EQ(!got.error.empty(), c.unusable) << label << ": " << got.error;
  }
}

// Only plain decimal and a 0x or 0X hex prefix are accepted. An empty string, a bare prefix,
// trailing letters and a sign are rejected.
TEST(ParseWindowId, DecimalAndHexOnly) {
  EXPECT_EQ(ParseWindowId("0"), 0u);
  EXPECT_EQ(ParseWindowId("65011719"), 65011719u);
  EXPECT_EQ(ParseWindowId("0X1F"), 31u);
  EXPECT_EQ(ParseWindowId(""), std::nullopt);
  EXPECT_EQ(ParseWindowId("0x"), std::nullopt);
  EXPECT_EQ(ParseWindowId("12a"), std::nullopt);
  EXPECT_EQ(ParseWindowId("-5"), std::nullopt);
}

}  // namespace
}  // namespace gb
