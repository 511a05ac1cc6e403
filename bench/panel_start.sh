#!/usr/bin/env bash
# The configuration panel of the demo saver on its own Xvfb:
#  - start to first frame: from starting `glimmerbox-demo /c` to the panel's first frame drawn (the
#    program says when, with GLIMMERBOX_REPORT_FIRST_FRAME set); best and median of 7 runs;
#  - preview pace: effect 115 (Crossfade) and 1 played 5 times each through the preview (32 steps,
#    10 ms apart: ideally 100 steps a second), with the steps per second each run kept and the main
#    loop's longest pause meanwhile (a 5 ms timer's ticks): the panel's responsiveness.
#   bash bench/panel_start.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
demo="$build/demo/glimmerbox-demo"
[ -x "$demo" ] || { echo "no demo saver at $demo (build the demo target)"; exit 1; }
work=$(mktemp -d)
export TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" NO_AT_BRIDGE=1
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

first_frame_ms() {
  local t0 said
  t0=$(date +%s%6N)
  GLIMMERBOX_REPORT_FIRST_FRAME=1 "$demo" /c 2>"$work/err" & local pid=$!
  for _ in $(seq 100); do grep -q "first frame at" "$work/err" && break; sleep 0.05; done
  kill -TERM "$pid"; wait "$pid" || true
  said=$(sed -n 's/.*first frame at \([0-9]*\) us.*/\1/p' "$work/err")
  echo $(( (said - t0) / 1000 ))
}
first_frame_ms >/dev/null  # the first start fills the system's caches
times=()
for _ in 1 2 3 4 5 6 7; do times+=("$(first_frame_ms)"); done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "start to first panel frame (ms): $(echo $sorted) -> best $(echo "$sorted" | head -1), median $(echo "$sorted" | sed -n 4p)"

for effect in 115 1; do
  GLIMMERBOX_REPORT_PREVIEW=1 GLIMMERBOX_PREVIEW_EFFECT=$effect GLIMMERBOX_PREVIEW_REPEAT=5 "$demo" /c 2>"$work/err" & pid=$!
  for _ in $(seq 200); do [ "$(grep -c 'preview [0-9]* of effect' "$work/err")" -ge 5 ] && break; sleep 0.05; done
  kill -TERM "$pid"; wait "$pid" || true
  # Steps are the pacing waits; each should come 10 ms after the one before.
  sed -n 's/.*of effect \([0-9]*\): \([0-9]*\) painter calls, \([0-9]*\) waits in \([0-9.]*\) ms; longest main-loop gap \([0-9.]*\) ms/\1 \2 \3 \4 \5/p' "$work/err" |
    awk '{ rate = $3 / ($4 / 1000); printf "effect %d: %d painter calls, %d steps in %.1f ms = %.1f steps/s (%.0f %% of 100); longest main-loop gap %.1f ms\n", $1, $2, $3, $4, rate, rate, $5 }'
done
