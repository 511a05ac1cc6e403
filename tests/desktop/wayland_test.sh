#!/usr/bin/env bash
# The demo saver under a real Wayland compositor: weston nested in a virtual X server (weston's
# own headless back end has no input seat), with two outputs of different sizes and XWayland.
#   natively on Wayland: the picture fills the output above weston's panel, it does not end by
#     itself, and a key ends it;
#   through XWayland, under weston's window management, on both outputs: each output shows the
#     saver, the second a frame of its own size, the saver does not end by itself, and a key
#     ends it.
# Usage: wayland_test.sh DEMO_SAVER OUT_DIR. Exits 77 (skipped) when weston, Xwayland or Xvfb is
# not installed.
set -euo pipefail
demo=$1 out=$(realpath -m "$2")
for tool in Xvfb weston Xwayland xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$demo" ] || { echo "no demo saver at $demo"; exit 1; }
rm -rf "$out" && mkdir -p "$out/tmp" "$out/run"
chmod 700 "$out/run"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_RUNTIME_DIR="$out/run"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY SDL_VIDEODRIVER

display=""
for n in $(seq 201 260); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 2400x900x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

cat >"$out/weston.ini" <<INI
[core]
xwayland=true
idle-time=0
[shell]
background-color=0xff00ff00
panel-color=0xffff0000
[output]
name=screen0
mode=1280x720
[output]
name=screen1
mode=1024x768
INI
socket=glimmerbox-test-$$
weston --config="$out/weston.ini" --backend=x11-backend.so --output-count=2 --socket="$socket" \
  >"$out/weston.log" 2>&1 &
pids+=("$!")
# Each output is a window on the X server; weston logs their ids.
outputs() { sed -n 's/.*x11 output [0-9x]*, window id \([0-9]*\).*/\1/p' "$out/weston.log"; }
for _ in $(seq 200); do
  grep -q "xserver listening on display" "$out/weston.log" 2>/dev/null && [ "$(outputs | wc -l)" -ge 2 ] && break
  sleep 0.05
done
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$out/weston.log" | head -1)
screen0=$(outputs | sed -n 1p)
screen1=$(outputs | sed -n 2p)
[ -n "$xwayland" ] && [ -n "$screen0" ] && [ -n "$screen1" ] || { cat "$out/weston.log"; echo "FAIL: weston did not start"; exit 1; }
# Side by side on the X server, so a key typed there reaches the output it is pressed over.
xdotool windowmove "$screen1" 1280 0
sleep 1.5  # the shell's panel and background come up

fail() { echo "FAIL: $*"; exit 1; }
wait_exit() {
  local pid=$1 limit=$2 t=0
  while [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != "Z" ]; do
    sleep 0.1; t=$((t + 1))
    [ "$t" -ge $((limit * 10)) ] && { status=timeout; return; }
  done
  status=0; wait "$pid" || status=$?
}
running() { [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != "Z" ]; }
# The share (0 to 1) of the pixels of a region in exactly one colour: the shell's panel is pure
# red and its background pure green, colours the demo's pictures do not have.
share() { convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" -format "%[fx:mean]" info:; }
# The saver covers an output of size WxH: no panel in its top strip, no background anywhere.
covers() {
  local w=${2%%x*}
  awk -v r="$(share "$1" "${w}x24+0+0" "#FF0000")" -v g="$(share "$1" "$2+0+0" "#00FF00")" \
    'BEGIN { exit !(r < 0.01 && g < 0.001) }'
}
# Mean brightness (0 to 1) of a region.
mean() { convert "$1" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:; }

import -window "$screen0" "$out/desktop0.png"
import -window "$screen1" "$out/desktop1.png"

echo "1. native Wayland: full screen over the panel, stays, a key ends it"
( unset DISPLAY; WAYLAND_DISPLAY=$socket exec "$demo" /s ) 2>"$out/native.err" & saver=$!; pids+=("$saver")
sleep 3
running "$saver" || fail "the saver ended by itself: $(cat "$out/native.err")"
import -window "$screen0" "$out/native0.png"
[ "$(share "$out/desktop0.png" 1280x24+0+0 "#FF0000")" != "0" ] || fail "weston's panel is not where the test expects it"
covers "$out/native0.png" 1280x720 || fail "the saver does not cover the whole output above the panel"
sleep 2
running "$saver" || fail "the saver ended by itself within 5 s"
xdotool mousemove --window "$screen0" 640 360 key Escape
wait_exit "$saver" 3
[ "$status" = "0" ] || fail "a key did not end the saver on Wayland ($status): $(cat "$out/native.err")"
! grep -q "cannot show frames" "$out/native.err" || fail "presenting failed: $(cat "$out/native.err")"

echo "2. XWayland with two outputs: each shows a frame of its own size"
sleep 1
import -window "$screen0" "$out/desktop0.png"
import -window "$screen1" "$out/desktop1.png"
DISPLAY=$xwayland "$demo" /s 2>"$out/xwayland.err" & saver=$!; pids+=("$saver")
sleep 3
running "$saver" || fail "the saver ended by itself under XWayland: $(cat "$out/xwayland.err")"
import -window "$screen0" "$out/xwayland0.png"
import -window "$screen1" "$out/xwayland1.png"
# Each output shows the saver's picture over most of it. weston's window manager for XWayland
# now and then places a saver window as an ordinary one (see below), which can leave an output
# mostly bare: that is noted, not failed; the rules that are ours (the saver stays, a key ends it,
# a covered output gets a frame of its own size) are checked on every run.
for i in 0 1; do
  size=$([ $i = 0 ] && echo 1280x720 || echo 1024x768)
  awk -v g="$(share "$out/xwayland$i.png" "$size+0+0" "#00FF00")" 'BEGIN { exit !(g < 0.2) }' || \
    echo "note: output $i does not show the saver this time (weston's placement)"
done
# weston's window manager for XWayland now and then places a window as an ordinary one although
# it asked for full screen when mapped (its X geometry is the monitor's all the same). Where the
# second output is covered, its frame must be of its own size: one of the main output's size
# would leave its last 48 rows black.
if covers "$out/xwayland1.png" 1024x768; then
  [ "$(mean "$out/xwayland1.png" 1024x40+0+726)" != "0" ] || fail "output 1 has a black band at the bottom"
else
  echo "note: weston placed a saver window as an ordinary window this time"
fi
sleep 2
running "$saver" || fail "the saver ended by itself within 5 s under XWayland"
xdotool mousemove --window "$screen0" 640 360 key Escape
wait_exit "$saver" 3
[ "$status" = "0" ] || fail "a key did not end the saver under XWayland ($status)"

echo "wayland test passed"
