#!/usr/bin/env bash
# The real program when things go wrong, on its own virtual X server: exit statuses, the cause on
# stderr, no box inside a host's window, signals during the error box and in every state, bad
# window numbers, and the configuration role with settings it cannot read or write.
# Usage: failure_test.sh HOST_WINDOW DEMO_SAVER OUT_DIR
set -euo pipefail
host_window=$1 demo=$2 out=$3
[ -x "$demo" ] || { echo "no demo saver at $demo"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }
rm -rf "$out" && mkdir -p "$out/tmp"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset XSCREENSAVER_WINDOW
settings="$XDG_CONFIG_HOME/glimmerbox/settings.toml"

display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
# A busy machine (other suites run beside this one) can take seconds to start the server.
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "the X server $display did not start"; exit 1; }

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
temp_left() { find "$TMPDIR" -mindepth 1 | head -1; }
# A shell without job control starts background commands with SIGINT and SIGQUIT ignored, and an
# ignored signal stays ignored: start the saver with every signal at its default, as a session would.
sane=(env --default-signal)
reset_settings() { rm -rf "$XDG_CONFIG_HOME"; mkdir -p "$(dirname "$settings")"; }

"$host_window" 320 240 >"$out/host.id" & host=$!; pids+=("$host")
for _ in $(seq 100); do [ -s "$out/host.id" ] && break; sleep 0.1; done
window=$(cat "$out/host.id")
[ -n "$window" ] || { echo "the host window did not start"; exit 1; }

cp "$demo" "$out/damaged-saver"
truncate -s -3 "$out/damaged-saver"

# Runs "$@" in the background with stderr to $out/err; ends with status set (5 s at most).
run() {
  "$@" >/dev/null 2>"$out/err" & local pid=$!; pids+=("$pid")
  wait_exit "$pid" 5
}
expect() {  # expect LABEL STATUS TEXT...: the last run ended with STATUS and its stderr names every TEXT
  local label=$1 want=$2; shift 2
  [ "$status" = "$want" ] || fail "$label: status $status, expected $want ($(head -c 300 "$out/err"))"
  for text in "$@"; do grep -qF -- "$text" "$out/err" || fail "$label: stderr does not name \"$text\": $(head -c 300 "$out/err")"; done
  [ -z "$(temp_left)" ] || { fail "$label: temporary files were left: $(temp_left)"; rm -rf "${TMPDIR:?}"/*; }
}

echo "1. inside a host's window every failure ends at once: no box, the cause on stderr, status 1"
reset_settings; printf '[savers."Glimmerbox Demo"]\nSeconds = = 3\n' >"$settings"
run "$demo" -window-id "$window"; expect "invalid TOML" 1 "$settings" "line 2"
reset_settings; printf '[savers."Glimmerbox Demo"]\nSeconds = 1.5\n' >"$settings"
run "$demo" -window-id "$window"; expect "wrong type" 1 "$settings" '"Seconds"' "a real number"
reset_settings; mkdir -p "$settings"
run "$demo" -window-id "$window"; expect "folder as settings" 1 "$settings" "Is a directory"
reset_settings
run "$out/damaged-saver" -window-id "$window"; expect "damaged package" 1 "$out/damaged-saver"
XSCREENSAVER_WINDOW=$window run "$out/damaged-saver"; expect "damaged package, XSCREENSAVER_WINDOW" 1 "$out/damaged-saver"
# A full temporary folder: writes past a file size limit fail as on a full disk (the signal that
# would end the program at the limit is ignored, as the shell passes it on).
# stderr goes through a pipe, which the limit does not cover.
(trap '' XFSZ; ulimit -f 0; exec "$demo" -window-id "$window") 2> >(cat >"$out/err") & pid=$!; pids+=("$pid")
wait_exit "$pid" 5; sleep 0.3; expect "full temporary folder" 1 "$TMPDIR" "SSBG" "File too large"
# A read-only temporary folder. The superuser writes anywhere, so it runs without its power over
# file permissions (as its own user still, so it can read the checkout wherever that lies).
mkdir -p "$out/ro"; chmod 0555 "$out/ro"
no_override=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is not installed"; exit 1; }
  no_override=(setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search)
fi
TMPDIR="$out/ro" run "${no_override[@]}" "$demo" -window-id "$window"
expect "read-only temporary folder" 1 "$out/ro" "Permission denied"

echo "2. bad window numbers: a clear error and a failure status, no crash, no settings written"
reset_settings
for args in "-window-id 0" "-window-id 12345" "-window-id nope" "-window-id" "/p" "/p nope" "/p 12345"; do
  # shellcheck disable=SC2086
  run "$demo" $args
  case "$status" in 1|2) ;; *) fail "$args: status $status, expected 1 or 2 ($(head -c 300 "$out/err"))" ;; esac
  grep -q "glimmerbox: " "$out/err" || fail "$args: no message on stderr"
  [ ! -e "$settings" ] || fail "$args: the settings file was written"
done
# The number is said back as it was typed, not converted.
for form in "-window-id 0x1a2b" "/p 0x1a2b" "/p:0X1A2B"; do
  # shellcheck disable=SC2086
  run "$demo" $form; expect "$form" 1 "window ${form##*[ :]} "
done
XSCREENSAVER_WINDOW=0x1a2b run "$demo"; expect "XSCREENSAVER_WINDOW=0x1a2b" 1 "window 0x1a2b "
XSCREENSAVER_WINDOW=garbage run "$demo"; expect "XSCREENSAVER_WINDOW=garbage" 2 "XSCREENSAVER_WINDOW"
XSCREENSAVER_WINDOW=12345 run "$demo"; expect "XSCREENSAVER_WINDOW=12345" 1 "12345"
[ ! -e "$settings" ] || fail "a bad XSCREENSAVER_WINDOW wrote the settings file"

echo "3. the error box: a signal ends the saver at once; closing the box gives status 1"
box_id() { xwininfo -root -tree | awk '/"Glimmerbox Demo": \(\)/ {print $1; exit}'; }
box_up() {  # waits up to 15 s (a loaded machine) for the run's cause on stderr and its box on the screen
  local id
  for _ in $(seq 150); do
    if grep -qF '"Seconds"' "$out/err"; then
      id=$(box_id)
      [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && return 0
    fi
    sleep 0.1
  done
  return 1
}
box_gone() { for _ in $(seq 30); do [ -z "$(box_id)" ] && return 0; sleep 0.1; done; return 1; }
for sig in TERM INT HUP; do
  reset_settings; printf '[savers."Glimmerbox Demo"]\nSeconds = "8"\n' >"$settings"
  "${sane[@]}" "$demo" /s >/dev/null 2>"$out/err" & saver=$!; pids+=("$saver")
  box_up || fail "SIG$sig: no error box appeared"
  kill -"$sig" "$saver"
  wait_exit "$saver" 2
  [ "$status" != timeout ] && [ "$status" != 0 ] || fail "SIG$sig during the error box: status $status"
  grep -qF '"Seconds"' "$out/err" || fail "SIG$sig: the cause was not on stderr"
  [ -z "$(temp_left)" ] || fail "SIG$sig during the error box left $(temp_left)"
  box_gone || fail "SIG$sig: the error box outlived the saver"
done
reset_settings; printf '[savers."Glimmerbox Demo"]\nSeconds = "8"\n' >"$settings"
"$demo" /s >/dev/null 2>"$out/err" & saver=$!; pids+=("$saver")
if box_up; then
  # Without a window manager the focus is ours to give; a key sent before the box takes input is
  # lost, so try a few times.
  for _ in 1 2 3 4 5; do
    xdotool windowfocus "$(box_id)" 2>/dev/null || true; xdotool key Return
    sleep 0.5; [ -e "/proc/$saver" ] && [ "$(awk '{print $3}' "/proc/$saver/stat" 2>/dev/null)" != Z ] || break
  done
  wait_exit "$saver" 3
  expect "box closed" 1 '"Seconds"'
else
  fail "no error box appeared (stderr: $(head -c 300 "$out/err"); windows: $(xwininfo -root -tree | grep -c Glimmerbox))"
  kill "$saver" 2>/dev/null || true
fi

echo "4. every terminating signal removes the temporary folder of a running saver"
reset_settings
for sig in HUP QUIT USR1 USR2 ALRM PIPE VTALRM PROF XCPU XFSZ; do
  "${sane[@]}" "$demo" -window-id "$window" >/dev/null 2>"$out/err" & saver=$!; pids+=("$saver")
  for _ in $(seq 30); do [ -n "$(temp_left)" ] && break; sleep 0.1; done
  [ -n "$(temp_left)" ] || fail "SIG$sig: the saver made no temporary folder"
  kill -"$sig" "$saver"
  wait_exit "$saver" 2
  [ "$status" != timeout ] || fail "SIG$sig did not end the saver"
  [ -z "$(temp_left)" ] || { fail "SIG$sig left $(temp_left)"; rm -rf "${TMPDIR:?}"/*; }
done

echo "5. /c: nothing written over settings it could not read or write, a failure status"
# The panel (or its error dialog) stays until it is closed: SIGTERM closes it once it is on screen.
run_panel() {
  "$@" >/dev/null 2>"$out/err" & local pid=$!; pids+=("$pid")
  for _ in $(seq 100); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != "Z" ] || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait_exit "$pid" 5
}
for bad in 'Seconds = = 3' 'Seconds = 1.5'; do
  reset_settings; printf '[savers."Glimmerbox Demo"]\n%s\n' "$bad" >"$settings"; cp "$settings" "$out/before"
  run_panel "$demo" /c; expect "/c with '$bad'" 1 "$settings"
  cmp -s "$settings" "$out/before" || fail "/c with '$bad' changed the file"
done
reset_settings; mkdir -p "$settings"
run_panel "$demo" /c; expect "/c with a folder as settings" 1 "$settings"
reset_settings; rm -rf "$XDG_CONFIG_HOME"; printf 'a file' >"$XDG_CONFIG_HOME"
run_panel "$demo" /c; expect "/c unable to save" 1 "could not be saved" "$XDG_CONFIG_HOME"
rm -f "$XDG_CONFIG_HOME"; reset_settings
run_panel "$demo" /c; expect "/c" 0
grep -q 'Seconds = 3' "$settings" || fail "/c did not write the settings in force"
run_panel "$demo" /x; [ "$status" = 0 ] || fail "/x (any other letter: the panel) status $status"

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "desktop failure test passed"
