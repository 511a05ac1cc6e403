#!/usr/bin/env bash
# Sound and clips of a packed saver under Wine (part of run_wine_tests.sh, which provides the X
# server, the Wine prefix and a sound output). The saver plays two melodies and shows a picture,
# then a clip:
#   - melody 0 plays to its end and melody 1 starts (the saver's media trace on stderr);
#   - the clip plays in its place (natural size centred: one pixel wider and taller than the clip),
#     seen on screenshots; melody 1, still playing, stops for it;
#   - when the clip has played to its end, the playlist goes on (with Loop: melody 0 again);
#   - a key ends the saver cleanly, leaving no temporary file (clip and melody files included).
# Usage: media_saver_test.sh BUILD OUT_DIR
set -euo pipefail
build=$1 out=$2/media
mkdir -p "$out/art"
fail() { echo "FAIL: $*"; exit 1; }

# 1280 x 720 screen; a 160 x 120 clip in mode 2 gets the area 161 x 121 at (560, 300).
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.5" -ac 1 -ar 22050 "$out/art/short.wav"
ffmpeg -v error -y -f lavfi -i "sine=frequency=660:duration=60" -ac 1 -ar 22050 "$out/art/long.wav"
# Video 1, a codec the system has itself (Wine's video device shows no top-down uncompressed AVI).
ffmpeg -v error -y -f lavfi -i "color=c=0x20d040:s=160x120:d=4:r=10" -c:v msvideo1 "$out/art/clip.avi"
convert -size 400x400 xc:'#3050e0' BMP3:"$out/art/picture.bmp"
cat >"$out/media.toml" <<'TOML'
[header]
Seconds = 3
DisplayOrder = 0
Stretch = 0
EffectSpeed = 10
Loop = true
Mute = false
ShuffleMelody = false
BackColor1 = "#000000"
BackColor2 = "#000000"
OverlayTransparent = true

[strings]
Title = "Wine Media"
Effect = [1]

[[items]]
file = "art/picture.bmp"

[[items]]
file = "art/clip.avi"
SizeMode = 2

[[melodies]]
file = "art/short.wav"

[[melodies]]
file = "art/long.wav"
TOML
(cd "$out" && wine "$build/glimmerbox-pack.exe" build media.toml --stub "$build/glimmerbox.scr" -o media.scr) \
  >"$out/pack.log" 2>&1 || fail "glimmerbox-pack.exe: $(cat "$out/pack.log")"

key='HKCU\Software\Glimmerbox\Wine Media'
wine reg delete "$key" /f >/dev/null 2>&1 || true
temp_unix=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -n "$temp_unix" ] && [ -d "$temp_unix" ] || fail "Wine's temporary folder not found"
rm -rf "$temp_unix"/glimmerbox-*

GLIMMERBOX_TRACE_MEDIA=1 wine "$out/media.scr" /s 2>"$out/saver.err" &
saver=$!
trap 'kill "$saver" 2>/dev/null || true' EXIT
waitfor() {  # pattern seconds
  for _ in $(seq $(($2 * 20))); do grep -q "$1" "$out/saver.err" && return 0; sleep 0.05; done
  return 1
}
waitfor "melody 0 started" 10 || fail "the first melody did not start: $(cat "$out/saver.err")"
waitfor "melody 1 started" 10 || fail "the second melody did not follow the first: $(cat "$out/saver.err")"
grep -q "clip 1 ended" "$out/saver.err" && fail "the clip ended before the second melody started"

# The clip's colour in its area, nowhere outside it.
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
is_clip() {  # r,g,b near #20d040: Video 1 keeps 5 bits a channel, so within 8 of each
  local r g b
  IFS=, read -r r g b <<<"$1"
  [ $((r - 0x20)) -le 8 ] && [ $((0x20 - r)) -le 8 ] && [ $((g - 0xd0)) -le 8 ] && [ $((0xd0 - g)) -le 8 ] \
    && [ $((b - 0x40)) -le 8 ] && [ $((0x40 - b)) -le 8 ]
}
shot="$out/clip.png"
seen=""
for _ in $(seq 40); do
  import -window root "$shot"
  if is_clip "$(pixel "$shot" 640 360)"; then seen=1; break; fi
  sleep 0.25
done
[ -n "$seen" ] || fail "no clip on the screen (centre $(pixel "$shot" 640 360)); see $shot and $(cat "$out/saver.err")"
sleep 0.3
import -window root "$shot"
for p in "560 300" "720 300" "560 420" "720 420" "640 360"; do
  set -- $p
  is_clip "$(pixel "$shot" "$1" "$2")" || fail "($1, $2) inside the clip's area is $(pixel "$shot" "$1" "$2"); see $shot"
done
for p in "559 360" "721 360" "640 299" "640 421" "100 100"; do
  set -- $p
  is_clip "$(pixel "$shot" "$1" "$2")" && fail "($1, $2) outside the clip's area shows the clip; see $shot"
done

[ -n "$(find "$temp_unix" -maxdepth 2 -name 'SSSND.wav' 2>/dev/null)" ] || fail "no melody in the run's temporary folder"
waitfor "clip 1 ended" 15 || fail "the clip did not end: $(cat "$out/saver.err")"
# The clip stopped the second melody without a notice (it was far from its end); when the clip had
# ended, the playlist went on with the next entry: with Loop, the first again.
sleep 1
trace=$(tr -d '\r' <"$out/saver.err" | grep -E "melody|clip" | head -4 | tr '\n' '/')
[ "$trace" = "glimmerbox: melody 0 started/glimmerbox: melody 1 started/glimmerbox: clip 1 ended/glimmerbox: melody 0 started/" ] \
  || fail "melodies and the clip out of turn: $(cat "$out/saver.err")"

xdotool key Escape
for _ in $(seq 100); do kill -0 "$saver" 2>/dev/null || break; sleep 0.05; done
kill -0 "$saver" 2>/dev/null && fail "a key press did not end the saver within 5 s"
status=0
wait "$saver" || status=$?
trap - EXIT
[ "$status" = "0" ] || fail "the saver ended with status $status: $(cat "$out/saver.err")"
left=$(find "$temp_unix" -maxdepth 1 -name 'glimmerbox-*' 2>/dev/null)
[ -z "$left" ] || fail "temporary files left behind: $(find $left)"
wine reg delete "$key" /f >/dev/null 2>&1 || true
echo "   melodies in turn, the clip at its place, the playlist after it: $(grep -c started "$out/saver.err") melody starts"
