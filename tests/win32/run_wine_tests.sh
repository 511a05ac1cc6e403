#!/usr/bin/env bash
# Runs the Windows programs under Wine on a virtual X server of their own:
#   1. win32_tests.exe (the Windows back end, the registry store and the core's portable tests);
#   2. the smoke: a saver packed by glimmerbox-pack.exe onto glimmerbox.scr runs with /s, shows
#      pictures that change, takes "Stretch" from a value set with `wine reg add`, shows its first
#      frame exactly as `glimmerbox render` on Linux does for the same package and settings, makes
#      the picture on show the wallpaper on F2, and ends on that key's release leaving no temporary
#      file;
#   3. the configuration panel of that saver (panel_wine_test.sh): "/c" opens it, changes made
#      through its controls' messages are in the registry after Close, a click plays the preview;
#   4. sound and clips (tests/win32/media_saver_test.sh): two melodies in turn, a clip at its place;
#   5. the saver's main window (tests/win32/main_window_wine_test.sh): the Print Screen keys do not
#      end it, a second /s ends at once.
# Sound goes to ALSA's null device (the machines have no sound card; Wine's sound output needs a
# device to play to, else every play fails at once).
# Usage: run_wine_tests.sh [--smoke] BUILD_WIN OUT_DIR [LINUX_GLIMMERBOX LINUX_GLIMMERBOX_PACK]
# --smoke runs the smoke (2.) alone, for a build of the programs without the test programs.
# The Wine prefix is kept in BUILD_WIN/wine-prefix between runs (its first start takes a while).
# Where the kernel runs no 32-bit program, 64-bit programs run through Wine's 64-bit loader and a
# 32-bit build is skipped, saying why (tests/win32/wine_loader.sh).
set -euo pipefail
smoke_only=false
if [ "${1:-}" = --smoke ]; then smoke_only=true; shift; fi
build=$(cd "$1" && pwd) out=$2
linux_saver=${3:-} linux_pack=${4:-}
[ -n "$linux_saver" ] && linux_saver=$(realpath "$linux_saver")
[ -n "$linux_pack" ] && linux_pack=$(realpath "$linux_pack")
cd "$(dirname "$0")/../.."
. tests/win32/wine_loader.sh
if ! wine_32bit_runs; then
  if ! file "$build/glimmerbox.scr" | grep -q x86-64; then
    echo "run_wine_tests: SKIPPED: the 32-bit programs of $build cannot run: $(wine_32bit_reason)"
    exit 0
  fi
  echo "run_wine_tests: 64-bit programs through Wine's 64-bit loader: $(wine_32bit_reason)"
  wine_use_64bit_loader "$build"
fi
for tool in wine Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "run_wine_tests: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
rm -rf "$out" && mkdir -p "$out"
out=$(cd "$out" && pwd)
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
printf '</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n' >"$out/asound.conf"
export ALSA_CONFIG_PATH="$out/asound.conf"

display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1280x720x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
fail() { echo "FAIL: $*"; exit 1; }

# One server for every program below (one left running for the prefix is used as it is), and the
# prefix's services started now with no pipe of ours as their output: a service started by a later
# program would hold that program's pipe open.
[ -d "$WINEPREFIX" ] || echo "Making the Wine prefix"
wineserver -p 60 2>/dev/null || true
wine wineboot -i >/dev/null 2>&1 </dev/null

if $smoke_only; then
  echo "1. win32_tests.exe: not run (--smoke)"
else
  echo "1. win32_tests.exe"
  # Windows files have no execute bit to check.
  # MP3 and WMV play through Wine's GStreamer, with the plug-ins of the program's architecture.
  arch=amd64
  file "$build/win32_tests.exe" | grep -q x86-64 || arch=i386
  mpeg=""
  dpkg-query -W -f='${Status}\n' gstreamer1.0-plugins-good:$arch gstreamer1.0-plugins-ugly:$arch gstreamer1.0-libav:$arch \
    2>/dev/null | grep -c 'install ok installed' | grep -qx 3 && mpeg=1
  GLIMMERBOX_TEST_MPEG=$mpeg wine "$build/win32_tests.exe" --gtest_brief=1 --gtest_filter=-PackageWriter.OutputWithAStubIsExecutable \
    >"$out/win32_tests.log" 2>&1 || true
  grep -vE '^\[ +OK|^\[ RUN' "$out/win32_tests.log" | tail -20
  grep -q "^\[  PASSED  \]" "$out/win32_tests.log" && ! grep -q "^\[  FAILED  \]" "$out/win32_tests.log" \
    || fail "win32_tests.exe: see $out/win32_tests.log"
fi

echo "2. smoke: a packed saver under Wine"
mkdir -p "$out/items"
# Square pictures on a wide screen: resized to fit they leave bars, stretched they fill it.
convert -size 400x400 gradient:'#e03020'-'#2040e0' BMP3:"$out/items/01.bmp"
convert -size 400x400 gradient:'#20c040'-'#f0e020' BMP3:"$out/items/02.bmp"
convert -size 400x400 xc:white -fill '#202020' -draw "circle 200,200 200,60" BMP3:"$out/items/03.bmp"
convert -size 152x112 gradient:orange-purple BMP3:"$out/preview.bmp"
(cd "$out" && wine "$build/glimmerbox-pack.exe" build --from-dir items --title "Wine Smoke" --preview preview.bmp \
  --stub "$build/glimmerbox.scr" -o smoke.scr) >"$out/pack.log" 2>&1 || fail "glimmerbox-pack.exe: $(cat "$out/pack.log")"
if [ -n "$linux_pack" ]; then
  (cd "$out" && "$linux_pack" build --from-dir items --title "Wine Smoke" --preview preview.bmp \
    --stub "$build/glimmerbox.scr" -o smoke-linux.scr) >>"$out/pack.log" 2>&1 || fail "glimmerbox-pack on Linux: $(cat "$out/pack.log")"
  cmp -s "$out/smoke.scr" "$out/smoke-linux.scr" || fail "the Linux and the Windows packer made different savers"
fi

key='HKCU\Software\Glimmerbox\Wine Smoke'
wine reg delete "$key" /f >/dev/null 2>&1 || true
wine reg add "$key" /v Stretch /t REG_DWORD /d 1 /f >/dev/null
wine reg add "$key" /v Seconds /t REG_DWORD /d 2 /f >/dev/null
wine reg add "$key" /v EffectSpeed /t REG_DWORD /d 10 /f >/dev/null
wine cmd /c echo %TEMP% >"$out/temp.txt" 2>/dev/null
temp=$(tr -d '\r' <"$out/temp.txt")
temp_unix=$(winepath -u "$temp" 2>/dev/null)
rm -rf "$temp_unix"/glimmerbox-*
wine cmd /c echo %LOCALAPPDATA% >"$out/appdata.txt" 2>/dev/null
wallpaper_unix="$(winepath -u "$(tr -d '\r' <"$out/appdata.txt")" 2>/dev/null)/Glimmerbox/Screen Saver Wallpaper.bmp"
rm -f "$wallpaper_unix"

started=$(date +%s%6N)
GLIMMERBOX_REPORT_FIRST_ITEM=1 wine "$out/smoke.scr" /s 2>"$out/saver.err" &
saver=$!
for _ in $(seq 200); do grep -q "first item at" "$out/saver.err" && break; sleep 0.05; done
shown=$(sed -n 's/.*first item at \([0-9]*\) us.*/\1/p' "$out/saver.err" | head -1)
[ -n "$shown" ] || fail "no first item within 10 s: $(cat "$out/saver.err")"
sleep 0.3
import -window root "$out/frame-1.png"
echo "   start to first item: $(( (shown - started) / 1000 )) ms"
[ -n "$(find "$temp_unix" -maxdepth 1 -name 'glimmerbox-*' 2>/dev/null)" ] || fail "no private temporary folder while running"
# Stretched: the picture reaches the screen's left edge, where resizing would leave a black bar.
edge=$(convert "$out/frame-1.png" -format '%[pixel:p{4,360}]' info:)
[ "$edge" != "srgb(0,0,0)" ] && [ "$edge" != "black" ] || fail "the registry's Stretch = 1 was not used (left edge $edge)"
sleep 3.5
import -window root "$out/frame-2.png"
changed=$(compare -metric AE "$out/frame-1.png" "$out/frame-2.png" null: 2>&1 || true)
[ "${changed%% *}" != "0" ] || fail "the screen did not change"

if [ -n "$linux_saver" ]; then
  # The same package and settings through `glimmerbox render` on Linux: its first frame is the
  # saver's first frame, pixel for pixel (no text on it: the pictures are our own BMP decodes).
  mkdir -p "$out/config/glimmerbox"
  printf '[savers."Wine Smoke"]\nStretch = 1\nSeconds = 2\nEffectSpeed = 10\n' >"$out/config/glimmerbox/settings.toml"
  XDG_CONFIG_HOME="$out/config" "$linux_saver" render "$out/smoke.scr" --seconds 0.1 --fps 10 --size 1280x720 \
    --out "$out/render" >/dev/null 2>&1 || fail "glimmerbox render failed"
  differing=$(compare -metric AE "$out/frame-1.png" "$out/render/00000.png" "$out/frame-1-diff.png" 2>&1 || true)
  [ "${differing%% *}" = "0" ] || fail "the first frame under Wine differs from glimmerbox render in $differing pixels (see $out/frame-1-diff.png)"
fi

# F2 makes the picture on show the wallpaper (a BMP item is copied as it is); its release ends the
# saver, as any key's does.
xdotool key F2
for _ in $(seq 100); do kill -0 "$saver" 2>/dev/null || break; sleep 0.05; done
kill -0 "$saver" 2>/dev/null && fail "a key press did not end the saver within 5 s"
status=0
wait "$saver" || status=$?
saver=""
[ "$status" = "0" ] || fail "the saver ended with status $status: $(cat "$out/saver.err")"
left=$(find "$temp_unix" -maxdepth 1 -name 'glimmerbox-*' 2>/dev/null)
[ -z "$left" ] || fail "temporary files left behind: $left"
[ -f "$wallpaper_unix" ] || fail "F2 wrote no wallpaper file"
cmp -s "$wallpaper_unix" "$out/items/01.bmp" || cmp -s "$wallpaper_unix" "$out/items/02.bmp" \
  || cmp -s "$wallpaper_unix" "$out/items/03.bmp" || fail "the wallpaper file is none of the pictures"
wine reg query 'HKCU\Control Panel\Desktop' /v WallpaperStyle >"$out/style.txt" 2>&1 || true
grep -q 'WallpaperStyle.*REG_SZ.*2' "$out/style.txt" || fail "Stretch = 1 did not make a stretched wallpaper: $(cat "$out/style.txt")"
wine reg delete "$key" /f >/dev/null 2>&1 || true
if $smoke_only; then
  echo "3. and 4.: not run (--smoke)"
  echo "Wine smoke passed"
  exit 0
fi
echo "3. the configuration panel"
bash tests/win32/panel_wine_test.sh "$build" "$out" "$out/smoke.scr" "Wine Smoke"

echo "4. sound and clips"
bash tests/win32/media_saver_test.sh "$build" "$out"

echo "5. the saver's main window: the Print Screen keys, one saver at a time"
bash tests/win32/main_window_wine_test.sh "$out" "$out/smoke.scr"
echo "Wine tests passed"
