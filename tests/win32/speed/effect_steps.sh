#!/usr/bin/env bash
# The time per step of every effect at 1920x1080 under Wine beside the Linux build, measured in the
# same run on the same machine, effect by effect in turn: `glimmerbox-fx time --steps 480`, the best
# of three runs of each. Two figures per effect and build:
#   run:   the whole transition (the engine's set-up, the steps, the final paint and the clean-up)
#          per step, the figure the Windows target is set in;
#   steps: the steps alone, from the first pacing wait to the last, per step between them.
# Prints one line per effect and a summary of the ratios (Wine / Linux).
# Usage: effect_steps.sh WIN_FX_EXE LINUX_FX [EFFECT...]   (default: every effect the tool lists)
# Wine's environment (WINEPREFIX, WINEDEBUG) is taken as it is.
set -euo pipefail
win=$1 linux=$2
shift 2
effects=("$@")
if [ ${#effects[@]} -eq 0 ]; then mapfile -t effects < <("$linux" list | awk '{print $1}'); fi

best3() {  # command... : "RUN STEPS", each the least of three runs
  local out
  for _ in 1 2 3; do
    out+=$("$@" time --size 1920x1080 --steps 480 --effect "$effect" | tr -d '\r' |
      sed -n 's/^\([0-9.]*\) ms per step.*steps alone \([0-9.]*\) ms per step.*/\1 \2/p')$'\n'
  done
  printf '%s' "$out" | awk 'NF == 2 { if (r == "" || $1 < r) r = $1; if (s == "" || $2 < s) s = $2 } END { print r, s }'
}

echo "effect step at 1920x1080, 480 steps (ms; best of 3): effect  run: Wine Linux ratio  steps: Wine Linux ratio"
for effect in "${effects[@]}"; do
  read -r wr ws <<<"$(best3 wine "$win")"
  read -r lr ls_ <<<"$(best3 "$linux")"
  awk -v e="$effect" -v wr="$wr" -v lr="$lr" -v ws="$ws" -v ls_="$ls_" 'BEGIN {
    printf "  %3d   run %8.4f %8.4f %5.2f   steps %8.4f %8.4f %5.2f\n", e, wr, lr, lr > 0 ? wr / lr : 0, ws, ls_, ls_ > 0 ? ws / ls_ : 0 }'
done | awk '{
    print; fflush()
    n = NR
    if ($5 > maxRun) { maxRun = $5; maxRunE = $1 }
    if ($9 > maxSteps) { maxSteps = $9; maxStepsE = $1 }
    if ($5 > 1.5) overRun++
    if ($9 > 1.5) overSteps++
  } END {
    printf "worst ratio: run %.2f (effect %d), steps %.2f (effect %d); effects above 1.5x: run %d, steps %d, of %d\n",
      maxRun, maxRunE, maxSteps, maxStepsE, overRun, overSteps, n
  }'
