#!/usr/bin/env bash
# A machine without the media libraries: the program loads libmpv, FluidSynth and FFmpeg's
# libraries when a show first plays something, so with their files hidden (an empty file mounted
# over each, in a mount namespace of the test's own) it must start and run as before, silently:
#  - `glimmerbox render`: the same pictures as with the libraries up to the clip, which is skipped,
#    a silent sound track of the full length, status 0;
#  - the saver on a virtual X server: it shows its first item, says once why there is no sound, and
#    runs on past the clip.
# Skipped (77) where the system allows no user and mount namespaces.
# Usage: missing_libraries_test.sh GLIMMERBOX GLIMMERBOX_PACK OUT_DIR
set -euo pipefail
program=$1 pack=$2 out=$3
rm -rf "$out" && mkdir -p "$out/media" "$out/tmp"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() { echo "FAIL: $*"; exit 1; }

# Every file of the media libraries the loader would find.
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
hidden=$("$ldconfig" -p | sed -n 's/^[[:space:]]*lib\(mpv\|fluidsynth\|avformat\|avcodec\|avutil\|swscale\|swresample\)\.so\.[0-9]* .*=> //p' |
         xargs -r realpath | sort -u)
[ "$(wc -w <<<"$hidden")" -ge 7 ] || fail "expected the seven media libraries on this system, found: $hidden"
export HIDDEN_LIBRARIES="$hidden"
# A command put after it runs with every media library's file replaced by an empty one (and keeps
# its process id).
without_media=(unshare -rm bash -c 'for f in $HIDDEN_LIBRARIES; do mount --bind /dev/null "$f"; done; exec "$@"' without_media)
"${without_media[@]}" true 2>"$out/unshare.err" || { echo "SKIP: no mount namespace here: $(cat "$out/unshare.err")"; exit 77; }
[ "$("${without_media[@]}" head -c1 "$(head -1 <<<"$hidden")" | wc -c)" -eq 0 ] || fail "a library file is still readable"

ffmpeg=(ffmpeg -v error -y)
"${ffmpeg[@]}" -f lavfi -i testsrc=s=320x200 -frames:v 1 "$out/media/picture.jpg"
"${ffmpeg[@]}" -f lavfi -i testsrc2=s=160x100:r=25:d=2 -f lavfi -i sine=f=330:d=2 -c:v mpeg4 -c:a mp3 "$out/media/clip.avi"
"${ffmpeg[@]}" -f lavfi -i sine=f=550:d=1 -c:a libmp3lame "$out/media/theme.mp3"
cat >"$out/media/show.toml" <<'EOF'
[header]
Seconds = 2
EffectSpeed = 10
Loop = true
[strings]
Title = "Without Media Libraries"
Effect = [1]
[[items]]
file = "picture.jpg"
[[items]]
file = "clip.avi"
[[melodies]]
file = "theme.mp3"
EOF
"$pack" build "$out/media/show.toml" --stub "$program" -o "$out/saver" >"$out/pack.log" 2>&1 || fail "packing: $(cat "$out/pack.log")"

echo "1. render: pictures as with the libraries, the clip skipped, a silent sound track"
render() {  # name [runner]
  local name=$1
  shift
  "$@" "$program" render "$out/saver" --seconds 8 --fps 1 --size 160x100 --out "$out/$name" --trace \
    --audio "$out/$name.wav" >"$out/$name.trace" 2>"$out/$name.err" || fail "render $name ended with status $?: $(cat "$out/$name.err")"
}
render with
render without "${without_media[@]}"
grep -q " clip 1 end" "$out/with.trace" || fail "with the libraries the clip did not play: $(cat "$out/with.trace")"
! grep -q " clip 1 end" "$out/without.trace" || fail "without the libraries a clip played"
[ "$(stat -c %s "$out/without.wav")" -eq $((44 + 8 * 48000 * 4)) ] || fail "the sound track is not 8 s long"
loud() { od -An -v -tx1 -j44 "$1" | tr -s ' \n' '\n\n' | grep -cv '^\(00\)\?$' || true; }
[ "$(loud "$out/with.wav")" -gt 0 ] || fail "with the libraries the sound track is silent"
[ "$(loud "$out/without.wav")" -eq 0 ] || fail "without the libraries the sound track is not silent"
# Until the clip's item (2 s display, then the transition to the clip) the runs are the same.
for frame in 00000 00001; do
  cmp -s "$out/with/$frame.png" "$out/without/$frame.png" || fail "frame $frame differs without the libraries"
done
[ -f "$out/without/00007.png" ] || fail "the run without the libraries stopped early"

echo "2. the saver: the show goes on silently, one message"
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display number"
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
saver=""
trap 'kill $saver $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY
GLIMMERBOX_REPORT_FIRST_ITEM=1 "${without_media[@]}" "$out/saver" /s 2>"$out/saver.err" & saver=$!
# Item 0 for 2 s, the clip tried, item 0 again: 8 s cover the clip at least once.
sleep 8
[ -e "/proc/$saver" ] && [ "$(awk '{print $3}' "/proc/$saver/stat")" != "Z" ] || fail "the saver ended: $(cat "$out/saver.err")"
kill -TERM "$saver"; wait "$saver" || true
grep -q "first item at" "$out/saver.err" || fail "no first item shown: $(cat "$out/saver.err")"
said=$(grep -c "glimmerbox: no sound or clips: cannot load libmpv\.so\." "$out/saver.err" || true)
[ "$said" -eq 1 ] || fail "the missing libmpv was reported $said times: $(cat "$out/saver.err")"
echo "ok"
