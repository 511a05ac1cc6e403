#!/usr/bin/env bash
# The bash completion offers what the programs take: every subcommand a program's --help lists, and
# every long option each subcommand's --help lists (so an option added to a program and not to its
# completion fails here).
#   completion_test.sh COMPLETION_DIR PROGRAM...
set -uo pipefail
completions=$1
shift
status=0

complete_words() {  # FUNCTION WORD... -> the completions offered for the last word
  COMP_WORDS=("${@:2}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$1"
  printf '%s\n' "${COMPREPLY[@]}"
}
options_of() { "$@" --help 2>&1 | grep -oE -- '--[a-z][a-z-]*' | sort -u; }
subcommands_of() { "$1" --help 2>&1 | sed -n '/^[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p'; }
expect() {  # WHAT OFFERED WANTED...
  local what=$1 offered=$2 word
  shift 2
  for word in "$@"; do
    grep -qx -- "$word" <<<"$offered" || { echo "FAIL: $what: '$word' is not offered"; status=1; }
  done
}

for program in "$@"; do
  name=$(basename "$program")
  source "$completions/$name" || { echo "FAIL: no completion for $name"; status=1; continue; }
  function=$(complete -p "$name" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  if [ "$name" = glimmerbox ]; then
    # The saver's own command line is not CLI11's: its switches and the render command.
    expect "$name" "$(complete_words "$function" "$name" "")" /s /c /p -root -window-id render --help --version
    mapfile -t wanted < <(options_of "$program" render)
    expect "$name render" "$(complete_words "$function" "$name" render --)" "${wanted[@]}"
    [ $status -eq 0 ] && echo "ok: $name (render)"
    continue
  fi
  mapfile -t subcommands < <(subcommands_of "$program")
  if [ ${#subcommands[@]} -eq 0 ]; then
    # A program without subcommands: every option its --help lists.
    mapfile -t wanted < <(options_of "$program")
    [ ${#wanted[@]} -gt 0 ] || { echo "FAIL: no options read from $name --help"; status=1; }
    expect "$name" "$(complete_words "$function" "$name" --)" "${wanted[@]}"
    [ $status -eq 0 ] && echo "ok: $name"
    continue
  fi
  expect "$name" "$(complete_words "$function" "$name" "")" "${subcommands[@]}" --help --version
  for sub in "${subcommands[@]}"; do
    mapfile -t wanted < <(options_of "$program" "$sub")
    expect "$name $sub" "$(complete_words "$function" "$name" "$sub" --)" "${wanted[@]}"
  done
  [ $status -eq 0 ] && echo "ok: $name (${subcommands[*]})"
done
exit $status
