#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/command_line.h"

namespace gb {
namespace {

struct RoleCase {
  std::vector<std::string> args;
  std::string xscreensaverWindow;
  Role role;
  std::optional<uint64_t> window;
  bool root;
};

TEST(ChooseRole, FollowsTheScreenSaverConventionAndTheHostForms) {
  const RoleCase cases[] = {
      {{}, "", Role::Config, std::nullopt, false},
      {{"/s"}, "", Role::Saver, std::nullopt, false},
      {{"-S"}, "", Role::Saver, std::nullopt, false},
      {{"/S", "ignored"}, "", Role::Saver, std::nullopt, false},
      {{"/p", "1234"}, "", Role::Preview, 1234, false},
      {{"-P", "0x2a"}, "", Role::Preview, 42, false},
      {{"/p"}, "", Role::Preview, std::nullopt, false},
      {{"/p", "window"}, "", Role::Preview, std::nullopt, false},
      {{"/c"}, "", Role::Config, std::nullopt, false},
      {{"/c:4242"}, "", Role::Config, std::nullopt, false},
      {{"/x"}, "", Role::Config, std::nullopt, false},
      {{"/a", "77"}, "", Role::Password, std::nullopt, false},
      {{"-root"}, "", Role::Saver, std::nullopt, true},
      {{"-root"}, "0x600001", Role::Saver, 0x600001, false},  // XScreenSaver's virtual root
      {{"-window-id", "0x3c00007"}, "", Role::Saver, 0x3c00007, false},
      {{"-window-id", "nope"}, "", Role::Config, std::nullopt, false},
      {{}, "0x600001", Role::Saver, 0x600001, false},
      {{"/p", "99"}, "0x600001", Role::Preview, 99, false},  // an explicit role wins
      {{}, "garbage", Role::Config, std::nullopt, false},
  };
  for (const RoleCase& c : cases) {
    RoleChoice got = ChooseRole(c.args, c.xscreensaverWindow);
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    EXPECT_EQ(got.role, c.role) << label << "| env " << c.xscreensaverWindow;
    EXPECT_EQ(got.window, c.window) << label;
    EXPECT_EQ(got.root, c.root) << label;
  }
}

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
