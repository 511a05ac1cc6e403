#!/usr/bin/env bash
# Time from process start to the first frame, with a small package and with a 2 GB one, in one
# run: the payloads are never read at start, so both should take the same time. Also the processor
# time of a run that only shows one picture for 10 seconds of (virtual) time.
#   bash bench/frame/startup.sh [BUILD_DIR]      (needs glimmerbox and glimmerbox-pack built)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
art="$work/art"
"$build/glimmerbox-demo-art" --out "$art" >/dev/null

make_saver() {  # name, size of a second, never-shown payload in MiB
  local name=$1 mib=$2
  head -c $((mib * 1048576)) /dev/zero >"$work/filler.bin"
  cat >"$work/$name.toml" <<TOML
[header]
Seconds = 5
[strings]
Title = "Start-up"
[[items]]
file = "$art/night-sky.png"
[[items]]
file = "$work/filler.bin"
Ext = ".bin"
compress = false
TOML
  "$build/glimmerbox-pack" build "$work/$name.toml" -o "$work/$name" >/dev/null
  rm -f "$work/filler.bin"
}
make_saver small 1
make_saver large 1900  # about 2 GB: a package holds at most 2 GiB
ls -la "$work/small" "$work/large" | awk '{print $5, $9}'

first_frame_ms() {  # best of 5: start, read the package, paint the background, show the first item
  local best=999999
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$1" render "$1" --seconds 0.001 --fps 1000 --out "$work/frames" >/dev/null
    t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
small=$(first_frame_ms "$work/small")
large=$(first_frame_ms "$work/large")
echo "start to first frame: 1 MB package ${small} ms, 2 GB package ${large} ms (ratio $(awk "BEGIN{printf \"%.2f\", $large/($small>0?$small:1)}"))"
