#!/usr/bin/env bash
# The programs load the media libraries (libmpv, FluidSynth, FFmpeg's) when a show first plays
# something, never at start: loading them and what they need costs more than the rest of a start,
# and the configuration panel must be quick. Fails when one of them is NEEDED by a program.
#   needed_libraries_test.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
  [ -n "$needed" ] || { echo "FAIL: no NEEDED entries read from $program"; status=1; continue; }
  media=$(grep -E '^lib(mpv|fluidsynth|av[a-z]*|sw[a-z]*|postproc)\.so' <<<"$needed" || true)
  if [ -n "$media" ]; then
    echo "FAIL: $program is linked with media libraries it should load on first use:" $media
    status=1
  else
    echo "ok: $program needs no media library ($(wc -l <<<"$needed") libraries NEEDED)"
  fi
done
exit $status
