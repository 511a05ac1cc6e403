#!/usr/bin/env bash
# Compiles every source of the portable layers (everything but the platform back ends and the
# library-backed providers) with the MinGW-w64 cross compiler, so nothing Linux-only creeps into the
# core that the Windows saver will share. Nothing is linked. Usage: scripts/check-portable.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || { echo "check-portable: $cxx is missing (scripts/setup.sh installs it)" >&2; exit 1; }
launcher=""
command -v ccache >/dev/null && launcher=ccache

# Header-only libraries the core uses, without the rest of the host's /usr/include.
# A fixed folder, so the compiler cache sees the same command lines from run to run.
include=build-portable
rm -rf "$include" && mkdir -p "$include"
ln -s /usr/include/toml++ "$include/toml++"

layers=(base raster codec text package settings trans graphics slideshow frame)
sources=()
for layer in "${layers[@]}"; do
  [ -d "src/$layer" ] || continue
  while IFS= read -r f; do sources+=("$f"); done < <(find "src/$layer" -maxdepth 1 -name '*.cpp' | sort)
done

export cxx include launcher
if ! printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
  '$launcher "$cxx" -std=c++20 -Wall -Wextra -Werror -Isrc -isystem "$include" -c {} -o "$include/$(echo {} | tr / _).o" 2>"$include/$(echo {} | tr / _).log" \
   && rm -f "$include/$(echo {} | tr / _).log" || { echo "check-portable: {} does not compile for Windows:" >&2; head -20 "$include/$(echo {} | tr / _).log" >&2; rm -f "$include/$(echo {} | tr / _).log"; exit 1; }'; then
  exit 1
fi
echo "check-portable: ${#sources[@]} sources of ${layers[*]} compile for Windows"
