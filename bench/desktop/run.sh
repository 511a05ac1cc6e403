#!/usr/bin/env bash
# Runs bench_desktop on its own Xvfb of 1920 x 1080 (no window manager, as in a bare X session).
#   bash bench/desktop/run.sh [BUILD_DIR] [benchmark options]
#   e.g. bash bench/desktop/run.sh build-rel --benchmark_filter=Present
set -euo pipefail
build=${1:-build}
shift || true
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display "$build/bench/bench_desktop" "$@"
