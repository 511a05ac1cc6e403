#!/usr/bin/env bash
# Compares the painter calls and pacing waits of every effect between two builds of the effects
# tool: `glimmerbox-fx trace` for each effect at a few sizes and step counts, diffed line by line.
# A change that is meant to leave the transitions alone must leave this silent.
#   scripts/compare_traces.sh BEFORE/glimmerbox-fx AFTER/glimmerbox-fx
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 FX_BEFORE FX_AFTER" >&2
  exit 2
fi
before=$1
after=$2
count=$("$after" list | wc -l)
cases=("80x60 16" "123x77 7" "640x480 40" "7x5 4")
failed=0
compared=0
for e in $(seq 1 "$count"); do
  for c in "${cases[@]}"; do
    read -r size steps <<<"$c"
    args=(trace --effect "$e" --size "$size" --steps "$steps" --seed 7)
    if ! cmp -s <("$before" "${args[@]}") <("$after" "${args[@]}"); then
      echo "effect $e at $size in $steps steps: traces differ" >&2
      failed=1
    fi
    compared=$((compared + 1))
  done
done
echo "$compared traces compared, effects 1 to $count"
exit $failed
