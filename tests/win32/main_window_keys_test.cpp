// The main window of every role holds the Print Screen keys while it lives: another program
// cannot register them meanwhile, and they are free again once the window has gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/picture_codecs.h"
#include "frame/command_line.h"
#include "package/package_fixture.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_services.h"
#include "settings/memory_settings_store.h"
#include "text/font_engine.h"
#include "trans/trans.h"
#include "win_panel_run.h"

namespace gb {
namespace {

// Whether a thread of someone else's could take the key now (it gives it back at once). Hot keys
// are the desktop's: a thread of this process asks as another program would.
bool KeyFree(UINT modifiers) {
  bool free = false;
  std::thread other([&] {
    free = RegisterHotKey(nullptr, 0x7000, modifiers, VK_SNAPSHOT) != 0;
    if (free) UnregisterHotKey(nullptr, 0x7000);
  });
  other.join();
  return free;
}

struct KeysState {
  bool printScreen;
  bool ctrlAltPrintScreen;
  bool operator==(const KeysState&) const = default;
};
KeysState Free() { return {KeyFree(0), KeyFree(MOD_CONTROL | MOD_ALT)}; }
constexpr KeysState kTaken{false, false};
constexpr KeysState kFree{true, true};

TEST(MainWindow, HoldsThePrintScreenKeysInEveryRole) {
  test::ScratchDir dir;
  PackageContent content;
  content.strings.Title = "Keys Test";
  const std::filesystem::path saver = dir / "keys.scr";
  test::Packed(content, saver);
  HWND host = CreateWindowExW(0, L"STATIC", L"Screen Saver Settings", WS_OVERLAPPEDWINDOW, 40, 40, 320, 260, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  auto platform = Win32Services::Create();
  ASSERT_TRUE(platform.ok());
  MemorySettingsStore store;
  auto fonts = MakeSystemFontEngine();
  ASSERT_TRUE(fonts.ok());
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  ASSERT_EQ(Free(), kFree) << "another program holds the keys: nothing to test";

  // Each role's main window, made and then gone with the object returned.
  const struct {
    const char* role;
    std::function<std::shared_ptr<void>()> open;
  } kRoles[] = {
      {"saver", [&]() -> std::shared_ptr<void> {
         auto window = (*platform)->CreateSaverWindow(std::nullopt, false, {});
         EXPECT_TRUE(window.ok());
         return window ? std::shared_ptr<Window>(std::move(*window)) : nullptr;
       }},
      {"preview", [&]() -> std::shared_ptr<void> {
         auto window = (*platform)->CreateSaverWindow(reinterpret_cast<uintptr_t>(host), false, {});
         EXPECT_TRUE(window.ok());
         return window ? std::shared_ptr<Window>(std::move(*window)) : nullptr;
       }},
      {"configuration", [&]() -> std::shared_ptr<void> {
         auto session = std::make_shared<Win32PanelSession>(**platform, ChooseRole(std::vector<std::string>{"/c"}, ""),
                                                            store, **fonts, codecs, saver);
         EXPECT_TRUE(session->Open());
         return session;
       }},
  };
  for (const auto& r : kRoles) {
    SCOPED_TRACE(r.role);
    {
      std::shared_ptr<void> window = r.open();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(Free(), kTaken);
    }
    EXPECT_EQ(Free(), kFree) << "given back when the window goes";
  }
  DestroyWindow(host);
}

}  // namespace
}  // namespace gb
