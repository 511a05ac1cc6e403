#!/usr/bin/env bash
# The demo saver on its own Xvfb of 1920 x 1080:
#  - start to first frame: from starting the program to the first item going to the screen (the
#    saver says when, with GLIMMERBOX_REPORT_FIRST_ITEM set); best and median of 7 runs;
#  - idle processor time: the share of one CPU the saver uses over 10 s while one picture is on
#    show (Seconds set to 30 for the run, the first transition over).
#   bash bench/desktop/startup.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
demo="$build/demo/glimmerbox-demo"
[ -x "$demo" ] || { echo "no demo saver at $demo (build the demo target)"; exit 1; }
work=$(mktemp -d)
export TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

first_item_ms() {
  local t0 said
  t0=$(date +%s%6N)
  GLIMMERBOX_REPORT_FIRST_ITEM=1 "$demo" /s 2>"$work/err" & local pid=$!
  for _ in $(seq 100); do grep -q "first item at" "$work/err" && break; sleep 0.05; done
  kill -TERM "$pid"; wait "$pid" || true
  said=$(sed -n 's/.*first item at \([0-9]*\) us.*/\1/p' "$work/err")
  echo $(( (said - t0) / 1000 ))
}
times=()
for _ in 1 2 3 4 5 6 7; do times+=("$(first_item_ms)"); done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "start to first frame (ms): $(echo $sorted) -> best $(echo "$sorted" | head -1), median $(echo "$sorted" | sed -n 4p)"

mkdir -p "$XDG_CONFIG_HOME/glimmerbox"
printf '[savers."Glimmerbox Demo"]\nSeconds = 30\n' >"$XDG_CONFIG_HOME/glimmerbox/settings.toml"
"$demo" /s & pid=$!
sleep 8  # the first transition is over; the first picture stays 30 s
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
c0=$(ticks); t0=$(date +%s%N)
sleep 10
c1=$(ticks); t1=$(date +%s%N)
kill -TERM "$pid"; wait "$pid" || true
hz=$(getconf CLK_TCK)
awk -v c=$((c1 - c0)) -v hz="$hz" -v ns=$((t1 - t0)) \
  'BEGIN { printf "processor time while a picture is on show: %.2f %% of one CPU (%d ticks in %.1f s)\n", 100 * c / hz / (ns / 1e9), c, ns / 1e9 }'
