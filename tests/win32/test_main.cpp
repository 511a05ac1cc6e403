// The Windows test program's entry. Run with --echo-args it writes its arguments one per line
// (UTF-8) and ends: the process tests start it to see what a child receives.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "backends/win32/win32_text.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--echo-args") == 0) {
    int wargc = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    for (int i = 2; i < wargc; ++i) std::printf("[%s]\n", gb::Utf8FromWideLossy(wargv[i]).c_str());
    LocalFree(wargv);
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
