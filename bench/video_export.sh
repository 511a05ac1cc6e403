#!/usr/bin/env bash
# Video export figures, all timed in one run on the same machine so their ratios can be compared:
#  1. the demo show exported whole at 1920x1080, 30 fps, default quality: speed against real time,
#     where the time went (composing, encoding), peak memory;
#  2. an ffmpeg command making a comparable slideshow from the same pictures (same display times,
#     1 s xfade crossfades, same size, rate and x264 settings), against our export;
#  3. peak memory of a 1-minute and a 10-minute export of the demo (flat in the show's length).
#   bash bench/video_export.sh [BUILD_DIR]   (default: build-bench, a Release build with the demo)
# LENGTHS="60 600" (default) sets the lengths of the memory runs, in seconds.
set -euo pipefail
build=${1:-build-bench}
demo="$build/demo/glimmerbox-demo"
[ -x "$demo" ] && [ -x "$build/glimmerbox-pack" ] || { echo "build the demo in $build first (cmake --build $build --target demo)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"   # the demo's own settings, not the user's

# Peak RSS (MiB) and wall time (s) of a command, with its stderr kept in $work/last.err.
measure() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" 2>"$work/last.err"
  t1=$(date +%s%N)
  wall=$(python3 -c "print(($t1 - $t0) / 1e9)")
  rss=$(python3 -c "print(round($(cat "$work/rss") / 1024, 1))")
}

echo "== our export: the demo show once, 1920x1080, 30 fps, default quality"
measure "$demo" render --video "$work/ours.mp4" --timings
ours_wall=$wall
timings=$(grep '^frames' "$work/last.err")
echo "$timings"
video_s=$(sed -E 's/.*video ([0-9.]+) s.*/\1/' <<<"$timings")
encoding_s=$(sed -E 's/.*encoding ([0-9.]+) s.*/\1/' <<<"$timings")
composing_s=$(sed -E 's/.*composing ([0-9.]+) s.*/\1/' <<<"$timings")
python3 - "$video_s" "$wall" "$encoding_s" "$composing_s" "$rss" <<'PY'
import sys
video, wall, enc, comp, rss = map(float, sys.argv[1:])
print(f"video {video:.1f} s in {wall:.1f} s wall: {video / wall:.2f}x real time; peak RSS {rss} MiB")
print(f"composing {comp:.1f} s ({100 * comp / (comp + enc):.0f}%), encoding {enc:.1f} s ({100 * enc / (comp + enc):.0f}%)"
      " of the work, run side by side on two threads")
PY

echo "== ffmpeg: the same pictures and display times with 1 s xfade crossfades"
"$build/glimmerbox-pack" extract "$demo" --out "$work/demo" >/dev/null
"$build/glimmerbox-pack" inspect "$demo" --json >"$work/demo.json"
python3 - "$work" "$video_s" >"$work/ffmpeg.sh" <<'PY'
import json, sys, shlex, os
work, video_s = sys.argv[1], float(sys.argv[2])
info = json.load(open(f"{work}/demo.json"))
seconds = max(1, info["header"]["Seconds"])
files, times = [], []
for i, item in enumerate(info["items"]):
    ext = item["Ext"].lower()
    if ext not in (".bmp", ".jpg", ".jpeg", ".png", ".gif", ".tif", ".tiff", ".webp"):
        continue  # pictures only: ffmpeg has no saver clips
    files.append(f"{work}/demo/items/{i:03d}{item['Ext']}")
    times.append(item["ItemSeconds"] if item["ItemSeconds"] > 0 else seconds)
fade = 1.0
args = ["ffmpeg", "-v", "error", "-y"]
for f, d in zip(files, times):
    args += ["-loop", "1", "-framerate", "30", "-t", str(d + fade), "-i", f]
chains, last, offset = [], "[v0]", 0.0
for k in range(len(files)):
    chains.append(f"[{k}:v]scale=1920:1080:force_original_aspect_ratio=decrease,pad=1920:1080:(ow-iw)/2:(oh-ih)/2,"
                  f"setsar=1,fps=30,format=yuv420p[v{k}]")
for k in range(1, len(files)):
    offset += times[k - 1]
    chains.append(f"{last}[v{k}]xfade=transition=fade:duration={fade}:offset={offset}[x{k}]")
    last = f"[x{k}]"
args += ["-filter_complex", ";".join(chains), "-map", last, "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
         "-pix_fmt", "yuv420p", f"{work}/theirs.mp4"]
print(" ".join(shlex.quote(a) for a in args))
print(f"# {len(files)} pictures, {sum(times) + fade:.1f} s", file=sys.stderr)
PY
measure bash "$work/ffmpeg.sh"
theirs_wall=$wall
theirs_s=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/theirs.mp4")
python3 - "$video_s" "$ours_wall" "$theirs_s" "$theirs_wall" "$rss" <<'PY'
import sys
ov, ow, tv, tw, rss = map(float, sys.argv[1:])
print(f"ffmpeg: video {tv:.1f} s in {tw:.1f} s wall ({tv / tw:.2f}x real time, peak RSS {rss} MiB)")
print(f"ours per second of video is {(tw / tv) / (ow / ov):.2f}x faster than ffmpeg's")
PY

echo "== peak memory against the show's length (1920x1080, 30 fps)"
for s in ${LENGTHS:-60 600}; do
  measure "$demo" render --video "$work/len$s.mp4" --seconds "$s"
  echo "--seconds $s: peak RSS $rss MiB, $(python3 -c "print(round($s / $wall, 2))")x real time"
  rm -f "$work/len$s.mp4"
done
