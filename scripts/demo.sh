#!/usr/bin/env bash
# The main job: installs what building and running the programs needs (not the tests'
# dependencies), builds the programs and the demo saver in build/ (Release; no tests, no
# benchmarks) — the build draws the demo pictures with our own code and packs them onto the saver as
# build/demo/glimmerbox-demo — and runs the demo saver. With a display it runs full screen (any
# key, click or mouse movement ends it); without one it renders 20 seconds of the show headlessly
# into out/demo/ and says where the frames are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --run

# The compiler cache, where present, is shared with the other checkouts of the tree (see test.sh).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGLIMMERBOX_TESTS=OFF -DGLIMMERBOX_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

demo=build/demo/glimmerbox-demo
build/glimmerbox-pack inspect "$demo"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${CI:-}" != "true" ]; then
  echo "Running the demo saver full screen; press a key, click or move the mouse to end it."
  exec "$demo" /s
fi

rm -rf out/demo
"$demo" render "$demo" --seconds 20 --fps 5 --out out/demo --trace
echo "No display: rendered 20 seconds of the demo show as $(ls out/demo | wc -l) frames in $(pwd)/out/demo/"
echo "(frame k shows the screen at k/5 seconds; the lines above are <ms> <item> <effect> <steps>)"
