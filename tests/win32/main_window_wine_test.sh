#!/usr/bin/env bash
# A packed saver's main window under Wine, from outside: the Print Screen key, which the main window
# holds and ignores, does not end a running saver (any other key does);
# a second "/s" while one shows ends at once with status 0 and says why, leaving the first showing.
# Usage: main_window_wine_test.sh OUT_DIR SAVER
# Run by run_wine_tests.sh, with its X display and Wine prefix in the environment.
set -euo pipefail
out=$1 saver=$2
fail() { echo "FAIL: $*"; exit 1; }

GLIMMERBOX_REPORT_FIRST_ITEM=1 wine "$saver" /s 2>"$out/first.err" &
first=$!
trap 'kill "$first" 2>/dev/null || true' EXIT
for _ in $(seq 200); do grep -q "first item at" "$out/first.err" && break; sleep 0.05; done
grep -q "first item at" "$out/first.err" || fail "no first item within 10 s: $(cat "$out/first.err")"
sleep 0.5

started=$(date +%s%3N)
status=0
timeout 30 wine "$saver" /s 2>"$out/second.err" || status=$?
[ "$status" = 0 ] || fail "a second /s ended with status $status: $(cat "$out/second.err")"
tr -d '\r' <"$out/second.err" | grep -q "a screen saver is already showing; this one ends" \
  || fail "a second /s did not say why it ended: $(cat "$out/second.err")"
echo "   a second /s ended after $(( $(date +%s%3N) - started )) ms"
kill -0 "$first" 2>/dev/null || fail "the first saver ended when the second started"

# (Ctrl+Alt+Print Screen cannot be tried this way: its Ctrl and Alt are keys of their own, which
# end the saver as any key does; win32_tests.exe checks that the main window holds it.)
xdotool key Print
sleep 1
kill -0 "$first" 2>/dev/null || fail "Print Screen ended the saver: the main window does not hold it"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.05; done
kill -0 "$first" 2>/dev/null && fail "Escape did not end the saver within 5 s"
status=0
wait "$first" || status=$?
trap - EXIT
[ "$status" = 0 ] || fail "the saver ended with status $status: $(cat "$out/first.err")"
