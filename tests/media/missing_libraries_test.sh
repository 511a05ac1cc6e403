#!/usr/bin/env bash
# A machine without the media libraries: the program loads libmpv, FluidSynth and FFmpeg's
# libraries by name when a show first plays something, so a copy of it whose names for them are
# changed to ones no system has (same length, so nothing else in the file moves) is a program on
# a machine where they are not installed. Its shows must go on silently, clips skipped:
#  - `glimmerbox render`: the same pictures as with the libraries up to the clip, a silent sound
#    track of the full length, status 0;
#  - the saver on a virtual X server: it shows its first item, says once why there is no sound, and
#    runs on past the clip.
# Usage: missing_libraries_test.sh GLIMMERBOX GLIMMERBOX_PACK OUT_DIR
set -euo pipefail
program=$1 pack=$2 out=$3
rm -rf "$out" && mkdir -p "$out/media" "$out/tmp"
export TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() { echo "FAIL: $*"; exit 1; }

# The library names the program carries, each changed to one that no system has.
sonames=$(grep -aoE 'lib(mpv|fluidsynth|avformat|avcodec|avutil|swscale|swresample)\.so\.[0-9]+' "$program" | sort -u)
[ "$(wc -l <<<"$sonames")" -eq 7 ] || fail "expected the seven media libraries' names in $program, found: $sonames"
cp "$program" "$out/glimmerbox-without-media"
for soname in $sonames; do
  missing="${soname%.so.*}.so.$(tr '0-9' 'x' <<<"${soname##*.so.}")"
  SONAME=$soname MISSING=$missing perl -0777 -pi -e 's/\Q$ENV{SONAME}\E\0/$ENV{MISSING}\0/g' "$out/glimmerbox-without-media"
done
! grep -aqP 'lib(mpv|avformat)\.so\.[0-9]+\x00' "$out/glimmerbox-without-media" || fail "a library name was left unchanged"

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
"$pack" build "$out/media/show.toml" --stub "$out/glimmerbox-without-media" -o "$out/saver-without-media" \
  >"$out/pack-without.log" 2>&1 || fail "packing: $(cat "$out/pack-without.log")"

echo "1. render: pictures as with the libraries, the clip skipped, a silent sound track"
render() {  # program name
  "$1" render "$out/saver" --seconds 8 --fps 1 --size 160x100 --out "$out/$2" --trace --audio "$out/$2.wav" \
    >"$out/$2.trace" 2>"$out/$2.err" || fail "render $2 ended with status $?: $(cat "$out/$2.err")"
}
render "$program" with
render "$out/glimmerbox-without-media" without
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
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
saver=""
trap 'kill $saver $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY
GLIMMERBOX_REPORT_FIRST_ITEM=1 "$out/saver-without-media" /s 2>"$out/saver.err" & saver=$!
# Item 0 for 2 s, the clip tried, item 0 again: 8 s cover the clip at least once.
sleep 8
[ -e "/proc/$saver" ] && [ "$(awk '{print $3}' "/proc/$saver/stat")" != "Z" ] || fail "the saver ended: $(cat "$out/saver.err")"
kill -TERM "$saver"; wait "$saver" || true
grep -q "first item at" "$out/saver.err" || fail "no first item shown: $(cat "$out/saver.err")"
said=$(grep -c "glimmerbox: no sound or clips: cannot load libmpv.so.x" "$out/saver.err" || true)
[ "$said" -eq 1 ] || fail "the missing libmpv was reported $said times: $(cat "$out/saver.err")"
echo "ok"
