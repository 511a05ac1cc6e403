#!/usr/bin/env bash
# Cross-builds the Windows provider of pictures and glyphs with its tests (MinGW-w64, 64-bit,
# static) and runs them under Wine with a private prefix and display.
# Usage: scripts/test-win32-imaging.sh [gtest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win32-imaging
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
for tool in x86_64-w64-mingw32-g++-posix wine Xvfb; do
  command -v "$tool" >/dev/null || { echo "test-win32-imaging: $tool is missing" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] || { echo "test-win32-imaging: GoogleTest sources are missing (apt install googletest)" >&2; exit 1; }

cmake -S tests/win32_imaging -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/tests/win32_imaging/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target win32_imaging_tests

# Wine keeps its prefix inside the build folder; the first run creates it (about half a minute).
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
display=$(( 90 + $$ % 500 ))
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null; kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=":$display"
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
wine "$build/win32_imaging_tests.exe" "$@"
