# Sourced by the scripts that run Windows programs under Wine.
#
# Debian's `wine` (and `wineboot`, `winepath`, ...) start every program through the 32-bit loader
# once wine32 is installed, and that loader is itself a 32-bit Linux program. A kernel built or
# booted without 32-bit emulation runs no 32-bit program, so there even a 64-bit Windows program
# fails to start ("Exec format error"). The 64-bit loader, /usr/lib/wine/wine64, runs the 64-bit
# programs on such a machine; the 32-bit ones cannot run there at all.
#
#   wine_32bit_runs          true when 32-bit programs can run here. GLIMMERBOX_WINE32=yes or =no
#                            overrides what is found, to try either path on any machine.
#   wine_32bit_reason        why they cannot (one line), after wine_32bit_runs said no.
#   wine_use_64bit_loader DIR
#                            makes `wine` and Wine's other commands, in this shell and the programs
#                            it starts, go through the 64-bit loader (small scripts in DIR/wine64-bin
#                            ahead of them on PATH).

wine_32bit_runs() {
  case "${GLIMMERBOX_WINE32:-}" in
    yes) return 0 ;;
    no) return 1 ;;
    "") ;;
    *) echo "GLIMMERBOX_WINE32 is yes or no, not \"$GLIMMERBOX_WINE32\"" >&2; return 1 ;;
  esac
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

wine_32bit_reason() {
  if [ -n "${GLIMMERBOX_WINE32:-}" ]; then
    echo "GLIMMERBOX_WINE32=$GLIMMERBOX_WINE32 says 32-bit programs cannot run here"
  elif [ ! -x /usr/lib/wine/wine ]; then
    echo "32-bit Wine (wine32:i386) is not installed"
  else
    local error
    error=$(/usr/lib/wine/wine --version 2>&1 >/dev/null | tail -1)
    echo "this kernel runs no 32-bit program (/usr/lib/wine/wine: ${error##*: })"
  fi
}

wine_use_64bit_loader() {
  local bin=$1/wine64-bin name
  mkdir -p "$bin"
  printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$bin/wine"
  for name in wineboot winecfg wineconsole winedbg winefile winepath; do
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 %s.exe "$@"\n' "$name" >"$bin/$name"
  done
  chmod +x "$bin"/*
  # An absolute entry: the scripts that run Wine change folders (a relative one would then name
  # nothing, and "wine" would not be found).
  bin=$(cd "$bin" && pwd)
  case ":$PATH:" in *":$bin:"*) ;; *) PATH="$bin:$PATH" ;; esac
  export PATH WINELOADER=/usr/lib/wine/wine64
}
