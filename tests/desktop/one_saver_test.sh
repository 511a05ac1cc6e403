#!/usr/bin/env bash
# One full-screen saver per display, on virtual X servers of the test's own: a second /s on the
# display of a running saver ends at once with a message and status 0, leaving the first showing;
# a saver that was killed does not stop the next one; a saver on another display runs beside it.
# Both with the session's runtime folder and without one (the lock then lives in the cache folder,
# never in the temporary one).
# Usage: one_saver_test.sh DEMO_SAVER OUT_DIR
set -euo pipefail
demo=$1 out=$(realpath -m "$2")
[ -x "$demo" ] || { echo "no demo saver at $demo"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is not installed"; exit 1; }
rm -rf "$out" && mkdir -p "$out/tmp" "$out/runtime"
chmod 700 "$out/runtime"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_CACHE_HOME="$out/cache"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
servers=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

start_server() {  # sets display to a fresh virtual X server's name
  display=""
  for n in $(shuf -i 300-899 -n 60); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "no free X display number"; exit 1; }
  Xvfb "$display" -screen 0 640x480x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  servers+=("$!")
  for _ in $(seq 200); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "the X server $display did not start"; exit 1
}
alive() { [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
# Waits up to 20 s (a loaded machine) for process $1 to show a window on display $2.
showing() {
  for _ in $(seq 200); do
    DISPLAY=$2 xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
    alive "$1" || return 1
    sleep 0.1
  done
  return 1
}
# Starts a saver on display $1 with stderr to $2; sets saver to its process number.
start_saver() {
  DISPLAY=$1 env --default-signal "$demo" /s >/dev/null 2>"$2" & saver=$!
  pids+=("$saver")
}
# Waits up to $2 seconds for our child $1 to end; sets status to its exit status, or "timeout".
wait_exit() {
  local pid=$1 limit=$2 t=0
  while alive "$pid"; do
    sleep 0.1; t=$((t + 1))
    if [ "$t" -ge $((limit * 10)) ]; then status=timeout; kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; return; fi
  done
  status=0; wait "$pid" || status=$?
}

start_server; first_display=$display
start_server; other_display=$display

for runtime in "$out/runtime" ""; do
  if [ -n "$runtime" ]; then export XDG_RUNTIME_DIR=$runtime; where="with XDG_RUNTIME_DIR"
  else unset XDG_RUNTIME_DIR; where="without XDG_RUNTIME_DIR"; fi
  echo "1. $where: a second /s on the same display ends at once, the first keeps showing"
  start_saver "$first_display" "$out/first.err"; first=$saver
  showing "$first" "$first_display" || fail "$where: the first saver did not show ($(head -c 300 "$out/first.err"))"
  start_saver "$first_display" "$out/second.err"; second=$saver
  wait_exit "$second" 10
  [ "$status" = 0 ] || fail "$where: the second saver: status $status, expected 0 ($(head -c 300 "$out/second.err"))"
  grep -q "already showing on display $first_display (process $first)" "$out/second.err" \
    || fail "$where: the second saver did not say why it ended: $(head -c 300 "$out/second.err")"
  sleep 0.5
  alive "$first" || fail "$where: the first saver ended ($(head -c 300 "$out/first.err"))"
  DISPLAY=$first_display xdotool search --onlyvisible --pid "$first" >/dev/null 2>&1 \
    || fail "$where: the first saver's window is gone"

  echo "2. $where: a saver on another display runs beside it"
  start_saver "$other_display" "$out/other.err"; other=$saver
  showing "$other" "$other_display" || fail "$where: the saver on $other_display did not show ($(head -c 300 "$out/other.err"))"
  kill -TERM "$other"; wait_exit "$other" 10
  [ "$status" = 0 ] || fail "$where: the saver on $other_display: status $status after SIGTERM"

  echo "3. $where: a saver killed outright does not stop the next"
  kill -KILL "$first"; wait "$first" 2>/dev/null || true
  start_saver "$first_display" "$out/next.err"; next=$saver
  showing "$next" "$first_display" || fail "$where: no saver showed after the first was killed ($(head -c 300 "$out/next.err"))"
  kill -TERM "$next"; wait_exit "$next" 10
  [ "$status" = 0 ] || fail "$where: the next saver: status $status after SIGTERM"
  # (The savers killed outright leave their payload folders: nothing can remove those.)
  [ -z "$(find "$TMPDIR" -name '*.lock' | head -1)" ] || fail "$where: a lock in the temporary folder: $(find "$TMPDIR" -name '*.lock')"
done

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "one saver test passed"
