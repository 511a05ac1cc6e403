#!/usr/bin/env bash
# The configuration panel of a packed saver under Wine: "/c" opens it; two controls changed through
# their window messages (panel_poke.exe) are in the registry after Close, read back with
# `wine reg query`; a click in the effect list plays the preview (the preview's pixels before the
# click and after it differ: it ends on the other built-in picture).
# Usage: panel_wine_test.sh BUILD_WIN64 OUT_DIR SAVER TITLE
# Run by run_wine_tests.sh, with its X display and Wine prefix in the environment.
set -euo pipefail
build=$1 out=$2 saver=$3 title=$4
poke() { wine "$build/panel_poke.exe" "$@" 2>>"$out/panel-poke.err" | tr -d '\r'; }
fail() { echo "FAIL: $*"; exit 1; }
# The preview's rectangle of a whole-screen shot, as convert's geometry.
crop() { convert "$1" -crop "$(( preview[2] - preview[0] ))x$(( preview[3] - preview[1] ))+${preview[0]}+${preview[1]}" +repage "$2"; }
differ() { local n; n=$(compare -metric AE "$1" "$2" null: 2>&1 || true); [ "${n%% *}" != "0" ]; }

key="HKCU\\Software\\Glimmerbox\\$title"
wine reg delete "$key" /f >/dev/null 2>&1 || true
started=$(date +%s%3N)
wine "$saver" /c 2>"$out/panel.err" &
panel=$!
trap '[ -n "$panel" ] && kill "$panel" 2>/dev/null || true' EXIT
poke wait || fail "no configuration panel for /c: $(cat "$out/panel.err")"
echo "   /c to panel on screen: $(( $(date +%s%3N) - started )) ms"

# The Effects tab (the third; tabs are 70 pixels wide at 96 dpi), then an entry of the list.
read -r -a tabs <<<"$(poke rect SysTabControl32)"
xdotool mousemove $(( tabs[0] + 2 + 70 * 2 + 35 )) $(( tabs[1] + 10 )) click 1
sleep 0.3
read -r -a preview <<<"$(poke rect GlimmerboxSurface)"
read -r -a list <<<"$(poke rect SysListView32)"
[ "${#preview[@]}" = 4 ] && [ "${#list[@]}" = 4 ] || fail "no effect list or preview on the Effects page"
import -window root "$out/panel-before.png"
# The fourth entry, on its name (the box on its left would tick it).
xdotool mousemove $(( list[0] + 60 )) $(( list[1] + 2 + 16 * 3 + 8 )) click 1
crop "$out/panel-before.png" "$out/preview-before.png"
# The preview starts within the timer's 200 ms and lasts well under a second; a loaded machine
# gets up to 5 s.
changed=""
for _ in $(seq 10); do
  sleep 0.5
  import -window root "$out/panel-after.png"
  crop "$out/panel-after.png" "$out/preview-after.png"
  if differ "$out/preview-before.png" "$out/preview-after.png"; then changed=1; break; fi
done
[ -n "$changed" ] || fail "the preview did not change after a click (see $out/preview-*.png)"

poke set "&ESC Button" || fail "no \"&ESC Button\" box"
poke set "&Stretch to fit screen" || fail "no \"&Stretch to fit screen\" button"
poke close
for _ in $(seq 100); do kill -0 "$panel" 2>/dev/null || break; sleep 0.05; done
kill -0 "$panel" 2>/dev/null && fail "Close did not end the panel within 5 s"
status=0
wait "$panel" || status=$?
panel=""
[ "$status" = "0" ] || fail "the panel ended with status $status: $(cat "$out/panel.err")"
wine reg query "$key" >"$out/panel-reg.txt" 2>&1 || fail "nothing stored under $key"
grep -q 'ExitESC.*REG_DWORD.*0x1' "$out/panel-reg.txt" || fail "ExitESC not stored: $(cat "$out/panel-reg.txt")"
grep -q 'Stretch.*REG_DWORD.*0x1' "$out/panel-reg.txt" || fail "Stretch not stored: $(cat "$out/panel-reg.txt")"
grep -q 'EffectSpeed.*REG_DWORD' "$out/panel-reg.txt" || fail "not every setting was stored: $(cat "$out/panel-reg.txt")"
wine reg delete "$key" /f >/dev/null 2>&1 || true
