#!/usr/bin/env bash
# The configuration panel of the real program on its own virtual X server: /c and no argument open
# it, Escape and Enter close it and store the settings (a number just typed into the seconds box
# too, and on SIGTERM), a damaged package shows its error dialog
# and ends with status 1, and with no display at all there is one line on stderr and status 1.
# Usage: panel_program_test.sh GLIMMERBOX GLIMMERBOX_PACK DEMO_SAVER OUT_DIR
set -euo pipefail
demo=$3 out=$(realpath -m "$4")
[ -x "$demo" ] || { echo "no demo saver at $demo"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is not installed"; exit 1; }
rm -rf "$out" && mkdir -p "$out/tmp"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" NO_AT_BRIDGE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset XSCREENSAVER_WINDOW
settings="$XDG_CONFIG_HOME/glimmerbox/settings.toml"
title="Glimmerbox Demo"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Waits up to $2 seconds for our child $1 to end; sets status to its exit status, or "timeout".
wait_exit() {
  local pid=$1 limit=$2 t=0
  while [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != "Z" ]; do
    sleep 0.1; t=$((t + 1))
    if [ "$t" -ge $((limit * 10)) ]; then status=timeout; kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; return; fi
  done
  status=0; wait "$pid" || status=$?
}

echo "1. no display: one line on stderr, status 1, nothing written"
status=0; env -u DISPLAY -u WAYLAND_DISPLAY "$demo" /c 2>"$out/err" || status=$?
[ "$status" = 1 ] || fail "no display: status $status"
[ "$(wc -l <"$out/err")" = 1 ] || fail "no display: stderr is not one line: $(cat "$out/err")"
grep -q display "$out/err" || fail "no display: stderr does not say so: $(cat "$out/err")"
[ ! -e "$settings" ] || fail "no display: settings were written"

display=""
for n in $(seq 191 240); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "the X server $display did not start"; exit 1; }

# Starts "$@" with stderr to $out/err, waits for a visible window named $title, focuses it and
# presses $key; then waits for the program's end (status set).
press_in_window() {
  local key=$1; shift
  "$@" 2>"$out/err" & local pid=$!; pids+=("$pid")
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then status="no window"; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; return; fi
  sleep 0.3
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers "$key"
  wait_exit "$pid" 10
}

echo "2. /c opens the panel; Escape closes it and stores every setting"
rm -rf "$XDG_CONFIG_HOME"
press_in_window Escape "$demo" /c
[ "$status" = 0 ] || fail "/c and Escape: status $status ($(head -c 300 "$out/err"))"
for key in Seconds Stretch DisplayOrder DesktopStart Loop Mute ShuffleMelody Effect EffectSpeed PlayOneRandom \
           ExitMouseMove ExitMouseButton ExitKeyboard ExitESC; do
  grep -q "^$key = " "$settings" 2>/dev/null || fail "/c and Escape: \"$key\" was not stored"
done

echo "3. no argument opens the panel too; Enter closes it"
rm -rf "$XDG_CONFIG_HOME"
press_in_window Return "$demo"
[ "$status" = 0 ] || fail "no argument and Enter: status $status ($(head -c 300 "$out/err"))"
[ -s "$settings" ] || fail "no argument and Enter: nothing stored"

echo "4. a number typed into the seconds box is stored however the panel closes"
# Alt+D moves to the box ("_Display each image for"); the number typed stays text there until the
# box is left, which none of these closings does.
for close in Return Escape SIGTERM; do
  rm -rf "$XDG_CONFIG_HOME"
  "$demo" /c 2>"$out/err" & pid=$!; pids+=("$pid")
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "$close: no panel"; kill "$pid" 2>/dev/null || true; continue; }
  sleep 0.3
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers alt+d ctrl+a
  xdotool type --delay 50 17
  # A key closing the panel comes after the typed ones in the display's stream; a signal does not,
  # so it waits until the typing has surely been read.
  if [ "$close" = SIGTERM ]; then sleep 2; kill -TERM "$pid"; else xdotool key --clearmodifiers "$close"; fi
  wait_exit "$pid" 10
  [ "$status" = 0 ] || fail "17 and $close: status $status ($(head -c 300 "$out/err"))"
  grep -q "^Seconds = 17$" "$settings" 2>/dev/null || fail "17 and $close: stored $(grep "^Seconds" "$settings" 2>/dev/null || echo nothing)"
done

echo "5. a damaged package: the error dialog, status 1, nothing written"
cp "$demo" "$out/damaged-saver"
truncate -s -3 "$out/damaged-saver"
rm -rf "$XDG_CONFIG_HOME"
title="Screen Saver"
press_in_window Return "$out/damaged-saver" /c
[ "$status" = 1 ] || fail "damaged package: status $status ($(head -c 300 "$out/err"))"
[ ! -e "$settings" ] || fail "damaged package: settings were written"

echo "6. a settings file that cannot be read: the error dialog, status 1, the file left alone"
title="Glimmerbox Demo"
mkdir -p "$(dirname "$settings")"
printf '[savers."Glimmerbox Demo"]\nSeconds = 1.5\n' >"$settings"; cp "$settings" "$out/before"
press_in_window Return "$demo" /c
[ "$status" = 1 ] || fail "bad settings: status $status ($(head -c 300 "$out/err"))"
cmp -s "$settings" "$out/before" || fail "bad settings: the file was changed"

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "panel program test passed"
