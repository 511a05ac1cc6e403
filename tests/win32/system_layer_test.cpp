// The Windows system layer: the private temporary folder, the program's path, starting programs
// with an argument vector, and the desktop values of a wallpaper.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/program.h"
#include "platform/system_dirs.h"
#include "backends/win32/win32_desktop.h"
#include "backends/win32/win32_text.h"

namespace gb {
namespace {

namespace fs = std::filesystem;

bool RunsUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

void ExpectOnlyTheOwnerMayEnter(const std::wstring& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 1);
  LocalFree(descriptor);
}

TEST(TempDir, IsAPrivateFolderOfItsOwnRemovedWithItsFiles) {
  auto dir = TempDir();
  ASSERT_TRUE(dir.ok()) << dir.message();
  EXPECT_EQ(dir->back(), '\\');
  EXPECT_EQ(*TempDir(), *dir);  // one folder per run
  const std::wstring path = WideFromUtf8Lossy(*dir);
  EXPECT_NE(path.find(L"glimmerbox-"), std::wstring::npos);
  ASSERT_TRUE(fs::is_directory(fs::path(path)));

  // Its access list is its own (not inherited from the temporary folder) and names one account.
  // Wine keeps no access lists on the files it maps to the host's (their mode bits stand for them).
  if (RunsUnderWine()) {
    EXPECT_EQ(fs::status(fs::path(path)).type(), fs::file_type::directory);
  } else {
    ExpectOnlyTheOwnerMayEnter(path);
  }

  std::ofstream(fs::path(path) / L"SSIMG.bmp") << "payload";
  fs::create_directories(fs::path(path) / L"sub");
  RemoveTempDir();
  EXPECT_FALSE(fs::exists(fs::path(path)));
  RemoveTempDir();  // again: nothing left to do

  auto next = TempDir();
  ASSERT_TRUE(next.ok());
  EXPECT_NE(*next, *dir);  // a new, unpredictable name
  RemoveTempDir();
}

TEST(WindowsDir, IsAnAbsoluteFolderWithoutATrailingSeparator) {
  const std::string dir = WindowsDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::path(WideFromUtf8Lossy(dir)).is_absolute()) << dir;
  EXPECT_NE(dir.back(), '\\');
}

TEST(ProgramPath, IsThisProgramsFile) {
  const fs::path self = ProgramPath();
  EXPECT_EQ(self.filename().wstring(), L"win32_tests.exe");
  EXPECT_TRUE(fs::exists(self));
}

// Each argument reaches the child as exactly one argument, whatever quotes, spaces and backslashes
// it holds: the command line is never read by a shell.
TEST(RunProcess, PassesEveryArgumentUnchanged) {
  const std::vector<std::string> args = {
      "plain", "two words", "", "\"quoted\"", "back\\slash\\", "tr\\\"icky", "a\\\\\"b", "ends with space ",
      "Caf\u00e9 \u20ac", "%PATH%", "&|<>^",
  };
  std::vector<std::string> argv = {ProgramPath().string(), "--echo-args"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto result = RunProcess(argv);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 0);
  std::string want;
  for (const std::string& a : args) want += "[" + a + "]\n";
  // The child's C runtime may end its lines with CR LF.
  std::string got = result->output;
  std::erase(got, '\r');
  EXPECT_EQ(got, want);
}

TEST(RunProcess, AProgramThatIsNotThereIsNoResult) {
  EXPECT_FALSE(RunProcess({"C:\\no\\such\\program.exe"}));
  EXPECT_FALSE(StartProcess({"C:\\no\\such\\program.exe"}));
  EXPECT_FALSE(OpenLink(""));
  EXPECT_FALSE(OpenLink("-option"));
}

TEST(WallpaperValues, FollowTheModeTable) {
  struct Case {
    int mode, x, y;
    WallpaperValues want;
  };
  const Case cases[] = {
      {0, 5, 6, {"1", "0", "0", "0"}},   // tiled
      {1, 5, 6, {"0", "0", "0", "0"}},   // centred
      {2, 5, 6, {"0", "2", "0", "0"}},   // stretched
      {3, 5, 6, {"0", "0", "5", "6"}},   // placed
      {10, 5, 6, {"0", "10", "0", "0"}}, // any other: its own style number
  };
  for (const Case& c : cases) {
    WallpaperValues got = WallpaperValuesFor(c.mode, c.x, c.y);
    EXPECT_EQ(got.tile, c.want.tile) << c.mode;
    EXPECT_EQ(got.style, c.want.style) << c.mode;
    EXPECT_EQ(got.originX, c.want.originX) << c.mode;
    EXPECT_EQ(got.originY, c.want.originY) << c.mode;
  }
}

std::wstring DesktopValue(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
    return L"(missing)";
  }
  return buffer;
}

TEST(Win32Desktop, SetWallpaperWritesTheDesktopValues) {
  auto dir = TempDir();
  ASSERT_TRUE(dir.ok());
  const std::wstring file = WideFromUtf8Lossy(*dir) + L"Screen Saver Wallpaper.bmp";
  // A 1x1 BMP file, 24 bits.
  const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                               24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
  std::ofstream(fs::path(file), std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  Win32Desktop desktop;
  const std::string path = Utf8FromWideLossy(file);
  ASSERT_TRUE(desktop.SetWallpaper(path, WallpaperStyle::Stretched).ok());
  EXPECT_EQ(DesktopValue(L"Wallpaper"), file);
  EXPECT_EQ(DesktopValue(L"TileWallpaper"), L"0");
  EXPECT_EQ(DesktopValue(L"WallpaperStyle"), L"2");
  EXPECT_EQ(DesktopValue(L"WallpaperOriginX"), L"0");
  ASSERT_TRUE(desktop.SetWallpaper(path, WallpaperStyle::Centered).ok());
  EXPECT_EQ(DesktopValue(L"WallpaperStyle"), L"0");
  RemoveTempDir();
}

}  // namespace
}  // namespace gb
