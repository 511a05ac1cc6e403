#!/usr/bin/env bash
# Cross-builds the Windows provider of pictures and glyphs with its tests (MinGW-w64, 64-bit,
# static) and runs them under Wine with a private prefix and display.
# Usage: scripts/test-win32-imaging.sh [--build BUILD_WIN64] [gtest arguments...]
#        (--build: the test program is the one a whole 64-bit Windows build with its tests made,
#        scripts/build-windows.sh --tests, in BUILD_WIN64/tests/win32_imaging/)
#        scripts/test-win32-imaging.sh --speed   JPEG decoding through the imaging component under
#            Wine against our Linux decoder (libjpeg-turbo) on the same 12-megapixel file: each
#            program decodes it 1 and 1 + N times, and the difference over N is one decode.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win32-imaging
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
for tool in x86_64-w64-mingw32-g++-posix wine Xvfb; do
  command -v "$tool" >/dev/null || { echo "test-win32-imaging: $tool is missing" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] || { echo "test-win32-imaging: GoogleTest sources are missing (apt install googletest)" >&2; exit 1; }

speed=false
if [ "${1:-}" = --build ]; then
  # Built already: its prefix and font configuration go beside it.
  programs=$(cd "$2" && pwd)/tests/win32_imaging
  shift 2
  [ -f "$programs/win32_imaging_tests.exe" ] || { echo "test-win32-imaging: no $programs/win32_imaging_tests.exe" >&2; exit 1; }
  build=$programs
else
  programs=$build
  cmake -S tests/win32_imaging -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" >/dev/null
  if [ "${1:-}" = --speed ]; then speed=true; shift; fi
  cmake --build "$build" -j"${JOBS:-2}" --target win32_imaging_tests win32_imaging_decode_timer
fi
. tests/win32/wine_loader.sh
if ! wine_32bit_runs; then
  echo "test-win32-imaging: through Wine's 64-bit loader: $(wine_32bit_reason)"
  wine_use_64bit_loader "$build"
fi

# Wine keeps its prefix inside the build folder (made on the first run, about half a minute). It
# would also offer the Linux host's fonts; an empty font configuration leaves it only its own and
# those the tests add, as on a Windows system without DejaVu.
mkdir -p "$build"
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$build/no-host-fonts.conf"
export FONTCONFIG_FILE=$build/no-host-fonts.conf
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# A display of our own: Xvfb picks a free number and writes it to the file.
rm -f "$build/xvfb-display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$build/xvfb-display" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$build/xvfb-display" ] && break; sleep 0.1; done
[ -s "$build/xvfb-display" ] || { echo "test-win32-imaging: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$build/xvfb-display")"
# Wine keeps the fonts it once found in the prefix's registry: a prefix this script did not make
# (or made before) may list the host's, so it is made afresh.
if [ ! -f "$WINEPREFIX/.made-without-host-fonts" ]; then
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  touch "$WINEPREFIX/.made-without-host-fonts"
fi
if ! $speed; then
  wine "$programs/win32_imaging_tests.exe" "$@"
  exit
fi

# The Linux side: the same command on the Linux provider, compiled straight from the sources.
linux=$build/linux-decode-timer
sources=$(ls src/base/*.cpp src/raster/*.cpp src/codec/*.cpp src/codec/linux/*.cpp src/text/*.cpp src/text/freetype/*.cpp)
if [ ! -x "$linux" ] || [ -n "$(find $sources tests/win32_imaging/decode_timer.cpp -newer "$linux")" ]; then
  ${CXX:-g++} -std=c++20 -O2 -g -Isrc $(pkg-config --cflags libheif libwebp freetype2 fontconfig) -o "$linux" tests/win32_imaging/decode_timer.cpp $sources \
    -ljpeg -lpng -lgif -ltiff $(pkg-config --libs libwebp libwebpdemux libheif freetype2 fontconfig) -luemf -lz -lpthread
fi
photo=$build/photo-12mp.jpg
[ -f "$photo" ] || convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1 -quality 90 -sampling-factor 2x2 "$photo"
repeats=10
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
per_decode() {  # command...: milliseconds per decode, start-up taken out
  local one many
  one=$(seconds "$@" "$photo" 1)
  many=$(seconds "$@" "$photo" $((repeats + 1)))
  echo "($many - $one) * 1000 / $repeats" | bc -l | xargs printf '%.1f'
}
wine "$build/win32_imaging_decode_timer.exe" "Z:$photo" 1 >/dev/null  # Wine's start-up paid once
for round in 1 2 3; do
  echo "round $round: Linux libjpeg-turbo $(per_decode "$linux") ms, imaging component under Wine $(per_decode wine "$build/win32_imaging_decode_timer.exe") ms per decode of a 4000x3000 JPEG"
done
