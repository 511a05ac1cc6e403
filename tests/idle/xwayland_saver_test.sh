#!/usr/bin/env bash
# The saver through XWayland under weston run headless: started as the idle watcher starts it
# (`/s`), it covers the whole output above weston's panel, stays, and a key ends it. Three runs,
# because weston's window manager placed a saver that asked for full screen only after its map as
# an ordinary window now and then (in 3 of 3 runs on a loaded machine).
# The output is read with weston's screenshooter (weston runs with --debug for it); the panel is
# pure red and the background pure green, colours the demo's pictures do not have. Keys go in
# through XWayland's XTEST (weston's headless back end has no input seat of its own).
# Usage: xwayland_saver_test.sh DEMO_SAVER OUT_DIR. Exits 77 (skipped, saying why) when a tool
# is missing.
set -euo pipefail
demo=$1 out=$(realpath -m "$2")
for tool in weston Xwayland weston-screenshooter xdotool xwininfo convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$demo" ] || { echo "no demo saver at $demo"; exit 1; }
rm -rf "$out" && mkdir -p "$out/tmp" "$out/run" "$out/shots"
chmod 700 "$out/run"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_RUNTIME_DIR="$out/run"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset DISPLAY WAYLAND_DISPLAY XSCREENSAVER_WINDOW SDL_VIDEODRIVER

cat >"$out/weston.ini" <<INI
[core]
xwayland=true
idle-time=0
[shell]
background-color=0xff00ff00
panel-color=0xffff0000
INI
socket=glimmerbox-xwayland-$$
weston --config="$out/weston.ini" --backend=headless-backend.so --use-pixman --width=1280 --height=720 \
  --socket="$socket" --debug >"$out/weston.log" 2>&1 &
weston=$!
saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null
  kill "$weston" 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
for _ in $(seq 300); do grep -q "xserver listening on display" "$out/weston.log" 2>/dev/null && break; sleep 0.05; done
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$out/weston.log" | head -1)
[ -n "$xwayland" ] || { cat "$out/weston.log"; fail "weston did not start with XWayland"; }
sleep 1  # the shell's panel and background come up

# A picture of the output; its file name.
shot() {
  local before
  before=$(ls "$out/shots")
  (cd "$out/shots" && WAYLAND_DISPLAY=$socket timeout 20 weston-screenshooter >/dev/null 2>&1) || return 1
  comm -13 <(echo "$before") <(ls "$out/shots") | tail -1 | sed "s|^|$out/shots/|"
}
# The share (0 to 1) of a region's pixels in exactly one colour.
share() { convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" -format "%[fx:mean]" info:; }
# The saver covers the output: no panel in its top strip, no background anywhere.
covers() {
  awk -v r="$(share "$1" 1280x24+0+0 "#FF0000")" -v g="$(share "$1" 1280x720+0+0 "#00FF00")" \
    'BEGIN { exit !(r < 0.01 && g < 0.001) }'
}
running() { [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != "Z" ]; }

bare=$(shot) || fail "weston's screenshooter failed"
[ "$(share "$bare" 1280x24+0+0 "#FF0000")" != "0" ] || fail "weston's panel is not where the test expects it ($bare)"

for run in 1 2 3; do
  echo "run $run: the saver through XWayland covers the output, stays, and a key ends it"
  DISPLAY=$xwayland "$demo" /s 2>"$out/saver$run.err" &
  saver=$!
  # Its window appears (the first X client also starts XWayland itself: slow on a loaded machine).
  for _ in $(seq 300); do
    DISPLAY=$xwayland xwininfo -root -tree 2>/dev/null | grep -q '"Screen Saver"' && break
    running "$saver" || break
    sleep 0.05
  done
  running "$saver" || fail "the saver ended by itself: $(cat "$out/saver$run.err")"
  # weston shows the window full screen once the saver's first frame is in: waited for, up to 10 s
  # on a loaded machine. A window placed as an ordinary one never covers the panel.
  covered=""
  for _ in $(seq 10); do
    picture=$(shot) || fail "weston's screenshooter failed"
    if covers "$picture"; then covered=$picture; break; fi
    sleep 1
  done
  [ -n "$covered" ] || fail "run $run: the saver does not cover the output above the panel ($picture)"
  running "$saver" || fail "the saver ended by itself: $(cat "$out/saver$run.err")"
  DISPLAY=$xwayland xdotool key Escape
  for _ in $(seq 50); do running "$saver" || break; sleep 0.1; done
  running "$saver" && fail "run $run: a key did not end the saver"
  status=0
  wait "$saver" || status=$?
  saver=""
  [ "$status" = 0 ] || fail "run $run: the saver ended with status $status: $(cat "$out/saver$run.err")"
done
echo "xwayland saver test passed"
