#!/usr/bin/env bash
# What a start of the program costs before any show: the loader (every library the program needs)
# and our own start-up, timed as `glimmerbox render` of a file that does not exist, which ends as
# soon as it has looked for it. Builds given together are run in turns, so a busy machine weighs on
# them alike. Best and median of 15 runs each, and how many libraries each program loads.
#   bash bench/program_start.sh [BUILD_DIR...]   (default: build)
set -euo pipefail
[ $# -gt 0 ] || set -- build
for build in "$@"; do
  [ -x "$build/glimmerbox" ] || { echo "no program at $build/glimmerbox"; exit 1; }
done
declare -A times
run_ms() {
  local t0 t1
  t0=$(date +%s%6N)
  "$1/glimmerbox" render /nonexistent/saver >/dev/null 2>&1 || true
  t1=$(date +%s%6N)
  echo $(( (t1 - t0) / 1000 ))
}
for build in "$@"; do run_ms "$build" >/dev/null; done  # the first start fills the system's caches
for _ in $(seq 15); do
  for build in "$@"; do times[$build]+="$(run_ms "$build") "; done
done
for build in "$@"; do
  sorted=$(printf '%s\n' ${times[$build]} | sort -n)
  echo "$build: start of the program (ms): $(echo $sorted) -> best $(head -1 <<<"$sorted"), median $(sed -n 8p <<<"$sorted");" \
       "$(ldd "$build/glimmerbox" | wc -l) libraries loaded"
done
