#!/usr/bin/env bash
# The time per step of every effect at 1920x1080 under Wine beside the Linux build, measured in the
# same run on the same machine, effect by effect in turn (`glimmerbox-fx time --steps 480`, the
# best of REPEATS runs each, 3 unless set). Three figures per effect and build:
#   first: a show's first transition: the whole run (the engine's set-up with fresh frames, the
#          steps, the final paint and the clean-up) per step; the figure the Windows target is set in;
#   later: the same for a transition after another (--runs 2), whose frames the engine kept;
#   steps: the steps alone of that later run, from the first pacing wait to the last.
# Prints one line per effect and the worst ratios (Wine / Linux).
# Usage: effect_steps.sh WIN_FX_EXE LINUX_FX [EFFECT...]   (default: every effect the tool lists)
# Wine's environment (WINEPREFIX, WINEDEBUG) is taken as it is.
set -euo pipefail
win=$1 linux=$2
shift 2
effects=("$@")
if [ ${#effects[@]} -eq 0 ]; then mapfile -t effects < <("$linux" list | awk '{print $1}'); fi
repeats=${REPEATS:-3}

best() {  # command... : "FIRST LATER STEPS", each the least of the runs
  local out="" first
  for _ in $(seq "$repeats"); do
    first=$("$@" time --size 1920x1080 --steps 480 --effect "$effect" | tr -d '\r' | awk '{print $1}')
    out+="$first "$("$@" time --size 1920x1080 --steps 480 --effect "$effect" --runs 2 | tr -d '\r' |
      sed -n 's/^\([0-9.]*\) ms per step.*steps alone \([0-9.]*\) ms per step.*/\1 \2/p')$'\n'
  done
  printf '%s' "$out" | awk 'NF == 3 { for (k = 1; k <= 3; ++k) if (b[k] == "" || $k < b[k]) b[k] = $k }
    END { print b[1], b[2], b[3] }'
}

echo "effect step at 1920x1080, 480 steps (ms, best of $repeats): effect, then Wine Linux ratio for each of"
echo "first (a first transition), later (one after another), steps (the later one's steps alone)"
table=$(mktemp)
trap 'rm -f "$table"' EXIT
for effect in "${effects[@]}"; do
  read -r w1 w2 w3 <<<"$(best wine "$win")"
  read -r l1 l2 l3 <<<"$(best "$linux")"
  awk -v e="$effect" -v w1="$w1" -v w2="$w2" -v w3="$w3" -v l1="$l1" -v l2="$l2" -v l3="$l3" 'BEGIN {
    printf "  %3d  first %8.4f %8.4f %5.2f  later %8.4f %8.4f %5.2f  steps %8.4f %8.4f %5.2f\n",
      e, w1, l1, w1 / l1, w2, l2, w2 / l2, w3, l3, w3 / l3 }' | tee -a "$table"
done
awk '{
    n = NR
    for (k = 0; k < 3; ++k) {
      r = $(5 + 4 * k)
      if (r > worst[k]) { worst[k] = r; worstE[k] = $1 }
      if (r > 1.5) over[k]++
    }
  } END {
    printf "worst ratio: first %.2f (effect %d), later %.2f (effect %d), steps %.2f (effect %d)\n",
      worst[0], worstE[0], worst[1], worstE[1], worst[2], worstE[2]
    printf "effects above 1.5x, of %d: first %d, later %d, steps %d\n", n, over[0], over[1], over[2]
  }' "$table"
