#!/usr/bin/env bash
# The Windows installer under Wine, on a virtual X server of its own, in a fresh Wine prefix (a copy
# of one made once and kept in the cache folder):
#   for the current user (/CurrentUser) and for all users (/AllUsers), each silently (/S):
#     - the files, Start-menu entries, uninstall key and the current screen saver are in place
#       (SCRNSAVE.EXE names the installed demo; the one before is kept for the uninstaller);
#     - per user: the installed demo runs with /s, shows its first picture and ends on a key, and
#       the installed glimmerbox-pack.exe builds a saver onto the program beside it;
#     - the silent uninstall leaves no file and no registry key or value naming Glimmerbox, and puts
#       the screen saver chosen before back.
# Usage: windows_installer_test.sh SETUP_EXE OUT_DIR [CACHE_DIR]
set -euo pipefail
setup=$(realpath "$1") out=$2
cache=${3:-/var/cache/glimmerbox-package-test}
for tool in wine wineserver Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "windows_installer_test: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
# Where the kernel runs no 32-bit programs, Wine's 32-bit loader cannot start: the 64-bit one can,
# and a 64-bit installer and saver need nothing else.
WINE=wine
wine --version >/dev/null 2>&1 || WINE=/usr/lib/wine/wine64
# By its full path: the tool is run from the output folder below.
WINE=$(realpath "$(command -v "$WINE")")
rm -rf "$out" && mkdir -p "$out" "$cache"
out=$(realpath "$out")
# No desktop entries made on the host for the Start-menu shortcuts (winemenubuilder).
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEARCH=win64
printf '</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n' >"$out/asound.conf"
export ALSA_CONFIG_PATH="$out/asound.conf"

display=""
for n in $(shuf -i 300-899 -n 40); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null || true
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A pristine prefix is made once (its first start takes a while) and copied for every run.
pristine="$cache/wine-prefix"
if [ ! -f "$pristine/system.reg" ]; then
  echo "Making the Wine prefix in $pristine"
  rm -rf "$pristine"
  WINEPREFIX="$pristine" "$WINE" wineboot -i >/dev/null 2>&1 </dev/null
  WINEPREFIX="$pristine" wineserver -w
fi

win() { "$WINE" "$@" </dev/null 2>>"$out/wine.err"; }
# Waits for every program of the prefix to end, then keeps a server running for the next ones until
# 5 s after the last (each new server starts the prefix's services again, which takes seconds).
settle() { wineserver -w; wineserver -p5; }
# The registry as text, once Wine has written it out.
registry() { wineserver -w; cat "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"; }
query() {  # KEY VALUE -> the value's data, or nothing
  win reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
folder() { unix_path "$(win cmd /c echo "%$1%" | tr -d '\r')"; }

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmerbox'
desktop_key='HKCU\Control Panel\Desktop'
previous='C:\windows\system32\scrnsave.scr'

# mode (CurrentUser | AllUsers), registry root of the uninstall key, folder variable of the programs
for row in "CurrentUser HKCU LOCALAPPDATA" "AllUsers HKLM ProgramW6432"; do
  read -r mode root base <<<"$row"
  echo "== $mode"
  export WINEPREFIX="$out/prefix-$mode"
  rm -rf "$WINEPREFIX" && cp -a "$pristine" "$WINEPREFIX"
  wineserver -p5
  win reg add "$desktop_key" /v SCRNSAVE.EXE /d "$previous" /f >/dev/null
  before=$(cd "$WINEPREFIX/drive_c" && find . -not -path './users/*/Temp*' -not -path './windows/temp*' | sort)

  win "$setup" /S "/$mode" || fail "$mode: the installer ended with status $?"
  settle
  dir=$(folder "$base")
  [ "$mode" = CurrentUser ] && dir="$dir/Programs"
  dir="$dir/Glimmerbox"
  for f in glimmerbox-demo.scr glimmerbox-pack.exe glimmerbox.scr README.txt uninstall.exe; do
    [ -f "$dir/$f" ] || fail "$mode: $dir/$f was not installed"
  done
  menu=$(folder "$([ "$mode" = CurrentUser ] && echo APPDATA || echo ProgramData)")/Microsoft/Windows/Start\ Menu/Programs/Glimmerbox
  for f in "Glimmerbox Demo settings.lnk" "Glimmerbox README.lnk"; do
    [ -f "$menu/$f" ] || fail "$mode: no Start-menu entry $menu/$f"
  done
  # A shortcut keeps its arguments in UTF-16.
  LC_ALL=C grep -qaP '/\x00c\x00' "$menu/Glimmerbox Demo settings.lnk" 2>/dev/null \
    || fail "$mode: the settings entry does not pass /c"
  saver_win=$(query "$root\\$uninstall_key" InstallLocation)'\glimmerbox-demo.scr'
  [ "$(query "$root\\$uninstall_key" DisplayVersion)" = "$(sed -n 's/.*glimmerbox-\(.*\)-setup\.exe/\1/p' <<<"$setup")" ] \
    || fail "$mode: the uninstall key's DisplayVersion is not the installer's version"
  [ "$(query "$root\\$uninstall_key" PreviousScreenSaver)" = "$previous" ] || fail "$mode: the screen saver before was not kept"
  [ "$(query "$desktop_key" SCRNSAVE.EXE)" = "$saver_win" ] \
    || fail "$mode: SCRNSAVE.EXE is '$(query "$desktop_key" SCRNSAVE.EXE)', not the installed demo '$saver_win'"

  if [ "$mode" = CurrentUser ]; then
    GLIMMERBOX_REPORT_FIRST_ITEM=1 "$WINE" "$dir/glimmerbox-demo.scr" /s </dev/null 2>"$out/saver.err" &
    saver=$!
    for _ in $(seq 300); do grep -q "first item at" "$out/saver.err" && break; sleep 0.05; done
    if grep -q "first item at" "$out/saver.err"; then
      sleep 1
      xdotool key Escape
      for _ in $(seq 100); do kill -0 "$saver" 2>/dev/null || break; sleep 0.05; done
      kill -0 "$saver" 2>/dev/null && fail "the installed demo did not end within 5 s of a key"
      status=0
      wait "$saver" || status=$?
      [ "$status" = 0 ] || fail "the installed demo ended with status $status"
    else
      fail "the installed demo showed no picture within 15 s: $(cat "$out/saver.err")"
    fi
    saver=""
    settle
    # The installed tool takes the program beside it as the stub.
    # (Windows paths: the tool takes "/..." for an option, as Windows programs do.)
    # The tool's own words go to pack.log, and are shown when it fails.
    pack() { (cd "$out" && "$WINE" "$dir/glimmerbox-pack.exe" "$@" </dev/null >>"$out/pack.log" 2>&1); }
    pack extract "$saver_win" --out demo-parts && pack build --from-dir demo-parts/items --title Mine -o mine.scr \
      || fail "the installed glimmerbox-pack.exe could not rebuild the demo's pictures as a saver (status $?):
$(tail -n 20 "$out/pack.log")"
    [ -s "$out/mine.scr" ] && cmp -s -n "$(stat -c %s "$dir/glimmerbox.scr")" "$out/mine.scr" "$dir/glimmerbox.scr" \
      || fail "mine.scr does not start with the installed glimmerbox.scr"
    rm -rf "$out/demo-parts"
  fi

  win "$dir/uninstall.exe" /S "/$mode" || fail "$mode: the uninstaller ended with status $?"
  settle  # the uninstaller runs on from a copy of itself in the temporary folder
  after=$(cd "$WINEPREFIX/drive_c" && find . -not -path './users/*/Temp*' -not -path './windows/temp*' | sort)
  left=$(comm -13 <(echo "$before") <(echo "$after") | grep -i 'glimmerbox' || true)
  [ -z "$left" ] || fail "$mode: files left after uninstalling: $left"
  [ "$(query "$desktop_key" SCRNSAVE.EXE)" = "$previous" ] || fail "$mode: the screen saver before was not put back"
  left=$(registry | grep -i 'glimmerbox' || true)
  [ -z "$left" ] || fail "$mode: registry entries left after uninstalling: $left"
  wineserver -k 2>/dev/null || true
  [ $failures -eq 0 ] && echo "ok: $mode"
done
if [ $failures -ne 0 ]; then
  echo "windows_installer_test: $failures failures; the last of Wine's messages ($out/wine.err):"
  tail -n 30 "$out/wine.err"
  exit 1
fi
echo "windows_installer_test: ok"
