// The preview role on the Windows back end, as the display settings start it: the package's preview
// picture drawn into a child of the host's window, stretched to the host's client area, and the run
// ending when the host's window goes away.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "app/saver_run.h"
#include "codec/picture_codecs.h"
#include "frame/ss_window.h"
#include "package/package_fixture.h"
#include "package/writer.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_services.h"
#include "settings/memory_settings_store.h"
#include "text/font_engine.h"
#include "trans/trans.h"

namespace gb {
namespace {

TEST(PreviewRole, StretchesThePreviewPictureOverTheHostAndEndsWithIt) {
  test::ScratchDir dir;
  // Two pixels, red then blue: stretched, each fills its half of the host.
  Bitmap32 picture(2, 1);
  picture.At(0, 0) = 0xFFFF0000u;
  picture.At(1, 0) = 0xFF0000FFu;
  const std::vector<uint8_t> bmp = EncodeBmp(picture.view());
  PackageContent content;
  content.strings.Title = "Preview Test";
  content.preview = PayloadSource::Bytes(std::string(bmp.begin(), bmp.end()));
  const std::filesystem::path saver = dir / "preview.scr";
  test::Packed(content, saver);

  HWND host = CreateWindowExW(0, L"STATIC", L"Screen Saver Settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320,
                              260, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  RECT client{};
  GetClientRect(host, &client);

  auto platform = Win32Services::Create();
  ASSERT_TRUE(platform.ok());
  MemorySettingsStore store;
  auto fonts = MakeSystemFontEngine();
  ASSERT_TRUE(fonts.ok());
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  const uint64_t hostNumber = reinterpret_cast<uintptr_t>(host);
  RoleChoice role = ChooseRole(std::vector<std::string>{"/p:" + std::to_string(hostNumber)}, "");
  ASSERT_EQ(role.role, Role::Preview);
  auto window = (*platform)->CreateSaverWindow(role.window, false, {});
  ASSERT_TRUE(window.ok()) << window.message();
  SaverRun run(role, (*platform)->Services(store, **fonts, codecs, false), **window, saver);
  ASSERT_TRUE(run.Start());
  Win32EventLoop& loop = (*platform)->win32Loop();
  for (int i = 0; i < 20; ++i) loop.PumpOnce(5);

  Screen& screen = (*window)->screen();
  ASSERT_EQ(screen.size(), (Size{client.right, client.bottom}));
  HWND child = GetWindow(host, GW_CHILD);
  ASSERT_NE(child, nullptr);
  HDC dc = GetDC(child);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, client.right / 2 - 3, client.bottom - 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, client.right / 2 + 3, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom - 1), RGB(0, 0, 255));
  ReleaseDC(child, dc);

  DestroyWindow(host);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!loop.quitting() && std::chrono::steady_clock::now() < end) loop.PumpOnce(10);
  EXPECT_TRUE(loop.quitting());
  EXPECT_TRUE(run.main().closed());
}

}  // namespace
}  // namespace gb
