#!/usr/bin/env bash
# Figures of glimmerbox-idle: CPU clock ticks spent over 60 s of waiting, resident memory, and the
# start latency from the idle moment to the saver's start (median of 5), on X11 (Xvfb, the
# MIT-SCREEN-SAVER source) and on sway headless (org_kde_kwin_idle); the waiting figures also on
# KWin (ext-idle-notify-v1) and mutter (GNOME's idle monitor), which take no injected input.
# Usage: idle_watcher.sh GLIMMERBOX_IDLE MAKE_STAND_IN_SAVER [WAIT_SECONDS [DEMO_SAVER]]
#   GLIMMERBOX_IDLE: a Release build's program; MAKE_STAND_IN_SAVER: tests/idle's helper.
# The latency is measured to the saver process's start (the stand-in logs it at once): the
# watcher's part of the way to the first frame. Given a Release build's demo saver, the latency
# from the idle moment to its first frame on the screen (it says when, GLIMMERBOX_REPORT_FIRST_ITEM)
# is measured too, five times, each saver ended by a key.
set -euo pipefail
idle=$(realpath "$1") make_saver=$(realpath "$2") wait_s=${3:-60} demo=${4:+$(realpath "$4")}
user=glimmerbox-test
work=$(mktemp -d /tmp/gbidle-bench.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.3
  rm -rf "$work"
}
trap cleanup EXIT

"$make_saver" "$work/saver" "$work/starts.log" "$work/stop"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
starts() { [ -f "$work/starts.log" ] && wc -l <"$work/starts.log" || echo 0; }
await_start() {  # n: wait for the n-th start; prints its time
  for _ in $(seq 500); do [ "$(starts)" -ge "$1" ] && break; sleep 0.01; done
  sed -n "$1p" "$work/starts.log" | cut -d' ' -f1
}
stop_saver() {
  touch "$work/stop"
  for _ in $(seq 200); do [ -e "$work/stop" ] || break; sleep 0.01; done
}

# measure_waiting NAME RUN_PREFIX...: the waiting figures with a 10 min timeout.
measure_waiting() {
  local name=$1
  shift
  : >"$work/starts.log"
  "$@" "$idle" --saver "$work/saver" --minutes 10 2>"$work/wait.txt" &
  pids+=("$!")
  sleep 2
  # The watcher itself, not a runuser in front of it.
  local pid=$(pgrep -n -f "^$idle --saver $work/saver")
  local rss=$(rss_kib "$pid") before=$(ticks "$pid")
  sleep "$wait_s"
  local after=$(ticks "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$name: source: $(sed -n 's/^glimmerbox-idle: \(.*\); starting.*/\1/p' "$work/wait.txt")"
  echo "$name: CPU while waiting: $((after - before)) clock ticks in ${wait_s} s; RSS $((rss / 1024)) MiB ($rss KiB)"
}

# measure NAME INPUT_COMMAND RUN_PREFIX...: the waiting figures, then five starts with a 2 s timeout.
measure() {
  local name=$1 input=$2
  shift 2
  measure_waiting "$name" "$@"
  : >"$work/starts.log"
  "$@" "$idle" --saver "$work/saver" --seconds 2 2>"$work/run.txt" &
  pids+=("$!")
  sleep 1
  pid=$(pgrep -n -f "^$idle --saver $work/saver")
  local latencies=()
  for i in 1 2 3 4 5; do
    eval "$input"
    local typed=$(now_ms)
    local start=$(await_start "$i")
    [ -n "$start" ] || { cat "$work/run.txt"; echo "$name: no start"; exit 1; }
    latencies+=($((start - typed - 2000)))
    stop_saver
    sleep 0.3
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$name: start latency after the idle moment (ms): ${latencies[*]}; median $(printf '%s\n' "${latencies[@]}" | median)"
}

# measure_first_frame NAME INPUT_COMMAND KEY_COMMAND RUN_PREFIX...: idle moment -> the demo's first
# frame, five times.
measure_first_frame() {
  [ -n "$demo" ] || return 0
  local name=$1 input=$2 key=$3
  shift 3
  "$@" GLIMMERBOX_REPORT_FIRST_ITEM=1 "$idle" --saver "$demo" --seconds 2 2>"$work/frame.txt" &
  pids+=("$!")
  sleep 1
  local pid=$(pgrep -n -f "^$idle --saver $demo")
  local latencies=()
  for i in 1 2 3 4 5; do
    eval "$input"
    local typed=$(now_ms)
    for _ in $(seq 1000); do [ "$(grep -c 'first item at' "$work/frame.txt")" -ge "$i" ] && break; sleep 0.01; done
    local said=$(grep 'first item at' "$work/frame.txt" | sed -n "${i}s/.*first item at \([0-9]*\) us.*/\1/p")
    [ -n "$said" ] || { cat "$work/frame.txt"; echo "$name: no first frame"; exit 1; }
    latencies+=($((said / 1000 - typed - 2000)))
    sleep 0.5
    eval "$key"
    sleep 1
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$name: idle moment -> the demo's first frame (ms): ${latencies[*]}; median $(printf '%s\n' "${latencies[@]}" | median)"
}

# X11
display=""
for n in $(seq 611 660); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=("$!")
sleep 1
( export DISPLAY=$display; unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  measure X11 "xdotool mousemove_relative -- 1 1" env XDG_CONFIG_HOME="$work/config"
  measure_first_frame X11 "xdotool mousemove_relative -- 1 1" "xdotool key Escape" env XDG_CONFIG_HOME="$work/config" )

# The compositors, headless, as an ordinary user when run as root
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  chown -R "$user" "$work"
  as_user=(runuser -u "$user" --)
fi
# start_compositor NAME NEEDS_BUS COMMAND...: starts it in a fresh runtime folder (and session bus)
# and sets `session` to the environment its clients need; false when it did not come up.
start_compositor() {
  local name=$1 needs_bus=$2
  shift 2
  local run="$work/run-$name"
  mkdir -p "$run" && chmod 700 "$run"
  [ ${#as_user[@]} -gt 0 ] && chown "$user" "$run"
  session=(env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$run" HOME="$work" XDG_CONFIG_HOME="$work/config")
  if [ "$needs_bus" = yes ]; then
    "${as_user[@]}" dbus-daemon --session --nofork --nopidfile --print-address=1 >"$work/bus-$name.txt" 2>/dev/null &
    pids+=("$!")
    for _ in $(seq 250); do grep -q '^unix:' "$work/bus-$name.txt" && break; sleep 0.02; done
    session+=(DBUS_SESSION_BUS_ADDRESS="$(grep -m1 '^unix:' "$work/bus-$name.txt")")
  fi
  "${as_user[@]}" "${session[@]}" "$@" >"$work/$name.txt" 2>&1 &
  pids+=("$!")
  for _ in $(seq 1000); do ls "$run" | grep -q '^wayland-[0-9a-z]*$' && break; sleep 0.02; done
  local socket=$(ls "$run" | grep '^wayland-[0-9a-z]*$' | head -1)
  [ -n "$socket" ] || { cat "$work/$name.txt"; echo "$name: did not start, skipped"; return 1; }
  session+=(WAYLAND_DISPLAY="$socket")
  sleep 1  # its globals and bus names come up
}

# sway: org_kde_kwin_idle; wtype types there, so the start latency too.
: >"$work/sway.conf"
if command -v sway >/dev/null && start_compositor sway no env WLR_BACKENDS=headless WLR_RENDERER=pixman \
     WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf"; then
  measure sway "${as_user[*]} ${session[*]} wtype x" "${as_user[@]}" "${session[@]}"
  measure_first_frame sway "${as_user[*]} ${session[*]} wtype x" "${as_user[*]} ${session[*]} wtype -k Escape" \
    "${as_user[@]}" "${session[@]}"
fi
# KWin (ext-idle-notify-v1) and mutter (GNOME's idle monitor on the session bus) take no
# virtual keyboard: the waiting figures only. KWin runs from a plain copy: the installed one
# carries a file capability an ordinary user may not exec.
if command -v kwin_wayland >/dev/null; then
  cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
  start_compositor kwin yes env QT_QPA_PLATFORM=wayland "$work/kwin_wayland" --virtual --no-lockscreen \
    --width 1280 --height 720 --socket wayland-kwin && measure_waiting KWin "${as_user[@]}" "${session[@]}"
fi
if command -v mutter >/dev/null; then
  start_compositor mutter yes mutter --headless --wayland --no-x11 --virtual-monitor 1280x720 &&
    measure_waiting GNOME "${as_user[@]}" "${session[@]}"
fi
