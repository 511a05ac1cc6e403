#!/usr/bin/env bash
# Speed of the Windows saver under Wine, each figure beside its Linux yardstick measured in the same
# run on the same machine:
#   start to first item of "/s" (the same pictures packed onto glimmerbox.scr and onto the Linux
#   program; median of 3 starts each);
#   the time per step of every effect at 1920x1080 (effect_steps.sh: glimmerbox-fx time, 480 steps
#   timed inside the program, nothing written; the best of three runs);
#   presenting a changed 64 x 64 rectangle (present_speed.exe).
# Usage: speed.sh BUILD_WIN64 LINUX_BUILD OUT_DIR   (LINUX_BUILD holds glimmerbox, glimmerbox-pack and
# glimmerbox-fx; BUILD_WIN64 holds glimmerbox.scr, glimmerbox-pack.exe, glimmerbox-fx.exe and
# present_speed.exe)
set -euo pipefail
win=$(realpath "$1") linux=$(realpath "$2") out=$3
rm -rf "$out" && mkdir -p "$out/items" "$out/tmp"
out=$(realpath "$out")
. "$(dirname "$0")/../wine_loader.sh"
wine_32bit_runs || wine_use_64bit_loader "$win"
export WINEPREFIX="$win/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
display=""
for n in $(seq 191 240); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
wineserver -p 60 2>/dev/null || true
wine wineboot -i >/dev/null 2>&1 </dev/null

for i in 1 2 3; do convert -size 1024x768 gradient:"#$((i * 3))0a0f0"-"#f0$((i * 3))040" BMP3:"$out/items/0$i.bmp"; done
(cd "$out" && wine "$win/glimmerbox-pack.exe" build --from-dir items --title Speed --stub "$win/glimmerbox.scr" -o speed.scr \
  && "$linux/glimmerbox-pack" build --from-dir items --title Speed --stub "$linux/glimmerbox" -o speed-linux) >/dev/null 2>&1

# Milliseconds from starting the program to its report of the first item; the program is ended.
first_item_ms() {
  local err="$out/first.err" started shown pid
  : >"$err"
  started=$(date +%s%6N)
  GLIMMERBOX_REPORT_FIRST_ITEM=1 "$@" /s 2>"$err" &
  pid=$!
  for _ in $(seq 400); do grep -q "first item at" "$err" && break; sleep 0.025; done
  shown=$(sed -n 's/.*first item at \([0-9]*\) us.*/\1/p' "$err" | head -1)
  xdotool key Escape space >/dev/null 2>&1 || true
  sleep 0.5
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $(( (shown - started) / 1000 ))
}
median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
w=(); l=()
for _ in 1 2 3; do
  w+=("$(first_item_ms wine "$out/speed.scr")")
  l+=("$(first_item_ms "$out/speed-linux")")
done
echo "start to first item (/s, 1920x1080): Wine $(median3 "${w[@]}") ms, Linux $(median3 "${l[@]}") ms (runs: Wine ${w[*]}; Linux ${l[*]})"

bash "$(dirname "$0")/effect_steps.sh" "$win/glimmerbox-fx.exe" "$linux/glimmerbox-fx"
wine "$win/present_speed.exe" >"$out/present.txt" 2>&1
tr -d "\r" <"$out/present.txt"
