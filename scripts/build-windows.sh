#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64: build-win64/glimmerbox.scr and
# build-win64/glimmerbox-pack.exe (64-bit), and the same in build-win32/ (32-bit), statically linked
# and stripped, with their icon, version information and manifest.
# Usage: scripts/build-windows.sh [--tests] [--win64] [JOBS]   (--tests also builds the 64-bit
# Windows test programs into build-win64/, which tests/win32/run_wine_tests.sh and
# scripts/test-win32-imaging.sh run; the 32-bit programs share every source, so the 32-bit build
# makes the programs alone, for the smoke under Wine; --win64 builds the 64-bit programs only,
# which is all the installer carries)
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
arches="x86_64 i686"
while [ $# -gt 0 ]; do
  case $1 in
    --tests) tests=ON ;;
    --win64) arches=x86_64 ;;
    *) break ;;
  esac
  shift
done
jobs=${1:-$(nproc)}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

build() {  # arch folder tests [targets...]
  local arch=$1 dir=$2 withTests=$3
  shift 3
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGLIMMERBOX_TESTS="$withTests" -DGLIMMERBOX_WERROR="${GLIMMERBOX_WERROR:-OFF}" >/dev/null
  cmake --build "$dir" -j"$jobs" --target "$@"
  "$arch-w64-mingw32-strip" "$dir/glimmerbox.scr" "$dir/glimmerbox-pack.exe"
}

files=()
for arch in $arches; do
  if [ "$arch" = x86_64 ]; then
    build x86_64 build-win64 "$tests" glimmerbox glimmerbox-pack \
      $([ "$tests" = ON ] && echo win32_tests win32_imaging_tests)
    files+=(build-win64/glimmerbox.scr build-win64/glimmerbox-pack.exe)
  else
    build i686 build-win32 OFF glimmerbox glimmerbox-pack
    files+=(build-win32/glimmerbox.scr build-win32/glimmerbox-pack.exe)
  fi
done
for f in "${files[@]}"; do
  # Nothing but the system's own libraries may be needed beside them.
  arch=x86_64
  case $f in build-win32/*) arch=i686 ;; esac
  if "$arch-w64-mingw32-objdump" -p "$f" | grep 'DLL Name' | grep -viqE 'kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|bcrypt|winmm|msvcrt|windowscodecs|comctl32|shlwapi'; then
    echo "build-windows: $f needs a library that is not part of Windows:" >&2
    "$arch-w64-mingw32-objdump" -p "$f" | grep 'DLL Name' >&2
    exit 1
  fi
done
for f in "${files[@]}"; do
  case $f in *.scr) echo "build-windows: $(du -h "$f" | cut -f1) $f" ;; esac
done
