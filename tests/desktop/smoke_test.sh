#!/usr/bin/env bash
# Runs the demo saver on its own virtual X server: full screen, as a preview in a host's window,
# inside a host's window as XScreenSaver runs it, and ended by SIGTERM during a transition.
# Usage: smoke_test.sh GLIMMERBOX HOST_WINDOW DEMO_SAVER OUT_DIR (GLIMMERBOX: the bare program)
set -euo pipefail
host_window=$2 demo=$3 out=$4
[ -x "$demo" ] || { echo "no demo saver at $demo"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }
rm -rf "$out" && mkdir -p "$out/tmp"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
# The display libraries keep a few allocations until exit; leak reports about them say nothing
# about the saver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset XSCREENSAVER_WINDOW

display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 800x600x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

fail() { echo "FAIL: $*"; exit 1; }
colours() { convert "$1" -format %k info:; }
# Waits up to $2 seconds for our child $1 to end; sets status to its exit status, or "timeout".
wait_exit() {
  local pid=$1 limit=$2 t=0
  while [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != "Z" ]; do
    sleep 0.1; t=$((t + 1))
    [ "$t" -ge $((limit * 10)) ] && { status=timeout; return; }
  done
  status=0; wait "$pid" || status=$?
}
temp_left() { find "$TMPDIR" -mindepth 1 | head -1; }

echo "0. no display at all: a clear message and a non-zero status, not an invisible saver"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$demo" /s 2>"$out/nodisplay.err" || status=$?
[ "$status" != "0" ] && [ "$status" != "124" ] || fail "without a display the saver ran on (status $status)"
grep -q "display" "$out/nodisplay.err" || fail "no message about the display: $(cat "$out/nodisplay.err")"

echo "1. full screen: frames appear and change, a key ends it"
"$demo" /s & saver=$!; pids+=("$saver")
sleep 1.5
xdotool search --name "^Glimmerbox Demo$" >/dev/null || fail "no window has the package's title"
import -window root "$out/full-1.png"
sleep 4
import -window root "$out/full-2.png"
[ "$(colours "$out/full-1.png")" -gt 1 ] || fail "the first frame is one flat colour"
diff_pixels=$(compare -metric AE "$out/full-1.png" "$out/full-2.png" null: 2>&1 || true)
[ "${diff_pixels%% *}" != "0" ] || fail "the screen did not change"
xdotool key Escape
wait_exit "$saver" 2
[ "$status" = "0" ] || fail "the saver did not end within 2 s with status 0 after a key ($status)"
[ -z "$(temp_left)" ] || fail "temporary files were left: $(temp_left)"

start_host() {
  "$host_window" "$1" "$2" ${3:-} >"$out/host.id" & host=$!; pids+=("$host")
  for _ in $(seq 200); do [ -s "$out/host.id" ] && break; sleep 0.05; done
  window=$(cat "$out/host.id")
  [ -n "$window" ] || fail "the host window did not start"
}

echo "2. preview in a host's window"
start_host 152 112
"$demo" /p "$window" & preview=$!; pids+=("$preview")
sleep 1.5
import -window "$window" "$out/preview.png"
[ "$(colours "$out/preview.png")" -gt 1 ] || fail "the preview window shows one flat colour"
kill "$host"
wait_exit "$preview" 2
[ "$status" = "0" ] || fail "the preview did not end with its host window ($status)"

echo "3. inside a host's window (-window-id)"
start_host 400 300
"$demo" -window-id "$window" & hosted=$!; pids+=("$hosted")
sleep 1.5
import -window "$window" "$out/hosted.png"
[ "$(colours "$out/hosted.png")" -gt 1 ] || fail "the hosted saver shows one flat colour"
kill -TERM "$hosted"
wait_exit "$hosted" 2
[ "$status" = "0" ] || fail "the hosted saver did not end on SIGTERM ($status)"
kill "$host"

echo "4. SIGTERM during a transition"
"$demo" /s & saver=$!; pids+=("$saver")
# The demo shows each item for 3 s; its transitions start right after.
sleep 3.2
kill -TERM "$saver"
wait_exit "$saver" 2
[ "$status" = "0" ] || fail "the saver did not end cleanly on SIGTERM ($status)"
[ -z "$(temp_left)" ] || fail "temporary files were left after SIGTERM: $(temp_left)"

echo "5. a key ends the saver after another program's window took the focus"
# Buttons off, so the focus going away does not end it by itself; keys stay on.
mkdir -p "$XDG_CONFIG_HOME/glimmerbox"
printf '[savers."Glimmerbox Demo"]\nExitMouseButton = 0\nExitKeyboard = 1\n' >"$XDG_CONFIG_HOME/glimmerbox/settings.toml"
"$demo" /s & saver=$!; pids+=("$saver")
sleep 1.5
start_host 200 200 focus
sleep 0.5
running_before=1; [ -e "/proc/$saver" ] || running_before=0
xdotool key Escape
wait_exit "$saver" 3
[ "$running_before" = 1 ] || fail "the saver ended when another window took the focus with buttons off"
[ "$status" = "0" ] || fail "a key did not end the saver while another window had the focus ($status)"
kill "$host"
rm "$XDG_CONFIG_HOME/glimmerbox/settings.toml"

echo "6. under a window manager (openbox): full screen, ends only on the user's input"
if command -v openbox >/dev/null; then
  openbox >"$out/openbox.log" 2>&1 & wm=$!; pids+=("$wm")
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done
  "$demo" /s & saver=$!; pids+=("$saver")
  sleep 1.5
  window=$(xdotool search --name "^Glimmerbox Demo$" | head -1)
  [ -n "$window" ] || fail "no saver window under the window manager"
  geometry=$(xdotool getwindowgeometry "$window" | tr -d ' ' | paste -sd' ')
  case "$geometry" in *Position:0,0*Geometry:800x600*) ;; *) fail "the saver does not cover the screen: $geometry" ;; esac
  xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "the window manager was not asked for full screen"
  # A window manager placing and raising the window is not the user's movement, and a pointer
  # that moves less than the rule's distance is not either.
  sleep 2
  xdotool mousemove_relative 2 1
  sleep 0.5
  [ -e "/proc/$saver" ] && [ "$(awk '{print $3}' "/proc/$saver/stat")" != "Z" ] || fail "the saver ended by itself under the window manager"
  xdotool key Escape
  wait_exit "$saver" 2
  [ "$status" = "0" ] || fail "a key did not end the saver under the window manager ($status)"
  kill "$wm"
else
  echo "   skipped: openbox is not installed"
fi

echo "desktop smoke test passed"
