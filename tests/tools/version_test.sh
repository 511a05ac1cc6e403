#!/usr/bin/env bash
# Every program prints the one version of the project, named after itself, and exits 0:
#   version_test.sh VERSION PROGRAM...
# (the packages and the installer carry the same number in their names).
set -uo pipefail
version=$1
shift
status=0
for program in "$@"; do
  name=$(basename "$program")
  out=$("$program" --version 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || [ "$out" != "$name $version" ]; then
    echo "FAIL: $program --version: status $rc, printed '$out', expected '$name $version'"
    status=1
  else
    echo "ok: $out"
  fi
done
exit $status
