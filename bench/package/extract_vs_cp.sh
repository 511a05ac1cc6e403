#!/usr/bin/env bash
# Raw extraction of a 200 MB payload against cp of the same bytes, on the same disk, in one run;
# then the peak memory of extracting a compressed 200 MB payload.
#   bash bench/package/extract_vs_cp.sh [BUILD_DIR]     (default: build; needs glimmerbox-pack built)
set -euo pipefail
cd "$(dirname "$0")/../.."
pack=${1:-build}/glimmerbox-pack
[ -x "$pack" ] || { echo "build glimmerbox-pack first ($pack)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/glimmerbox-extract-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=7

mkdir -p "$work/raw" "$work/compressed"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/raw/payload.bmp"
"$pack" build --from-dir "$work/raw" --compress no --bare -o "$work/raw.pkg"
# Half noise, half one repeated byte: a stream that really inflates.
{ head -c $((100 * 1024 * 1024)) /dev/urandom; head -c $((100 * 1024 * 1024)) /dev/zero; } >"$work/compressed/payload.bmp"
"$pack" build --from-dir "$work/compressed" --compress yes --bare -o "$work/compressed.pkg"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
# Alternate the two so that both see the same state of the disk and the page cache.
extract_times=() cp_times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/out" "$work/copy"
  sync
  t0=$(now); "$pack" extract "$work/raw.pkg" --out "$work/out"; sync; t1=$(now)
  t2=$(now); cp "$work/raw/payload.bmp" "$work/copy"; sync; t3=$(now)
  extract_times+=("$(calc "$t1 - $t0")")
  cp_times+=("$(calc "$t3 - $t2")")
done
cmp "$work/out/items/000.bmp" "$work/raw/payload.bmp"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
te=$(median "${extract_times[@]}")
tc=$(median "${cp_times[@]}")
printf 'raw 200 MiB, median of %d (with sync):  extract %.3f s (%.0f MiB/s)   cp %.3f s (%.0f MiB/s)\n' \
  "$runs" "$te" "$(calc "200 / $te")" "$tc" "$(calc "200 / $tc")"
printf 'extract throughput / cp throughput: %.2f\n' "$(calc "$tc / $te")"

if [ -x /usr/bin/time ]; then
  rm -rf "$work/out"
  peak_kib=$(/usr/bin/time -f '%M' "$pack" extract "$work/compressed.pkg" --out "$work/out" 2>&1 >/dev/null | tail -1)
  cmp "$work/out/items/000.bmp" "$work/compressed/payload.bmp"
  printf 'compressed 200 MiB (stored %d MiB): peak memory %.1f MiB = %.2f x full size\n' \
    "$(($(stat -c %s "$work/compressed.pkg") >> 20))" "$(calc "$peak_kib / 1024")" \
    "$(calc "$peak_kib / 1024 / 200")"
else
  echo "peak memory: /usr/bin/time is missing (apt-get install time)"
fi
