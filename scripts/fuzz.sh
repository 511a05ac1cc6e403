#!/usr/bin/env bash
# Runs fuzz targets (fuzz/<name>_fuzz.cpp, libFuzzer, built with clang in build-fuzz/) for a while
# each, starting from the inputs kept in the repository. Not part of the test command: run it for a
# few minutes whenever a parser changed, before stopping work on it.
# Usage: scripts/fuzz.sh [-t SECONDS] [NAME...]   (default: 180 seconds each, every target;
#        NAME as in fuzz/NAME_fuzz.cpp, e.g. orientation)
# New inputs go to fuzz-out/NAME/ (not tracked), a crash to fuzz-out/NAME/crash-*. Keep a crash in
# the target's corpus folder below, where the tests replay it, and fix it; the script ends with
# status 1 when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=180
if [ "${1:-}" = -t ]; then seconds=$2; shift 2; fi

# Each target's kept inputs, replayed by the tests.
declare -A corpus=(
  [decode_bmp]=tests/corpus/codecs/bmp
  [decode_ico]=tests/corpus/codecs/ico
  [orientation]=tests/corpus/codecs/orientation
  [metafile]=tests/corpus/codecs/metafile
  [package_reader]=tests/corpus/package
  [media_open]=""  # its findings join the damaged files of tests/media/media_decode_test.cpp
)
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do names+=("$(basename "$f" _fuzz.cpp)"); done
fi
for name in "${names[@]}"; do
  [ -f "fuzz/${name}_fuzz.cpp" ] || { echo "fuzz: no fuzz/${name}_fuzz.cpp" >&2; exit 2; }
done

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERBOX_FUZZ=ON \
  -DGLIMMERBOX_TESTS=OFF -DGLIMMERBOX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"${JOBS:-$(nproc)}" --target "${names[@]/#/fuzz_}"

# Memory fontconfig keeps for the process's life (the metafile target draws text) is no finding.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}
crashed=()
for name in "${names[@]}"; do
  out=fuzz-out/$name
  mkdir -p "$out"
  kept=${corpus[$name]:-}
  [ -n "$kept" ] && [ ! -d "$kept" ] && mkdir -p "$kept"
  echo "=== fuzz_$name for $seconds s (kept inputs: ${kept:-none})"
  status=0
  build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/" \
    "$out" ${kept:+"$kept"} 2>"$out/log.txt" || status=$?
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^Done ' "$out/log.txt" || true
  if [ "$status" -ne 0 ]; then
    crashed+=("$name")
    grep -E 'ERROR|SUMMARY|Test unit written' "$out/log.txt" | head -5
  fi
done
if [ ${#crashed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${crashed[*]} (see fuzz-out/NAME/log.txt and crash-*)"
  exit 1
fi
echo "fuzz: no crash in ${names[*]}"
