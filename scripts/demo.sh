#!/usr/bin/env bash
# Sets up and builds everything in build/ (Release). The build draws the demo pictures with our own
# code and packs them onto the saver program as build/demo/glimmerbox-demo; this prints what that
# saver's package holds. Safe to run again: only what changed is rebuilt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

demo=build/demo/glimmerbox-demo
if [ ! -x build/glimmerbox ]; then
  # No saver program to pack onto (it needs the desktop back end): the package alone, same content.
  echo "note: build/glimmerbox is not built; $demo holds the demo package without the program" >&2
  build/glimmerbox-demo-art --out build/demo/art
  build/glimmerbox-pack build build/demo/art/manifest.toml --bare -o "$demo"
fi
build/glimmerbox-pack inspect "$demo"
