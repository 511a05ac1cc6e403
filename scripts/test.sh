#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite. Warnings are errors when CI is set.
# Stages, each thing built once:
#   1. the Windows programs cross-built with MinGW-w64 (which also proves the core layers compile
#      for Windows): 64-bit with the Windows test programs, 32-bit programs only;
#   2. the Linux build with AddressSanitizer and UndefinedBehaviorSanitizer, every test;
#   3. the threaded parts once more under ThreadSanitizer;
#   4. under Wine: the whole Windows suite for the 64-bit programs, the smoke of a packed saver for
#      the 32-bit ones (skipped, saying why, where the kernel runs no 32-bit program), the Windows
#      provider of pictures and glyphs;
#   5. the Debian package installed into a clean Debian 12 root, the Windows installer under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)
# One compiler cache for every checkout of the tree: paths are taken relative to the checkout, so a
# fresh clone (CI's) reuses the objects an earlier clone compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
skipped=()
stage() { echo "=== test.sh: $* ($(date +%T))"; }

stage "1. the Windows programs"
GLIMMERBOX_WERROR=$werror bash scripts/build-windows.sh --tests "$jobs"

stage "2. the Linux build and every test, with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLIMMERBOX_SANITIZE=address,undefined -DGLIMMERBOX_WERROR=$werror -DGLIMMERBOX_BENCH=OFF >/dev/null
cmake --build build-test -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan_suppressions.txt
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j"$jobs"

# The transition engine shares state between the main thread and its worker: the tests that run
# the worker (every effect among them, and two engines side by side), and the headless back end's,
# run once more under ThreadSanitizer, in a build of their own.
stage "3. the threaded parts under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMMERBOX_SANITIZE=thread \
  -DGLIMMERBOX_WERROR=$werror -DGLIMMERBOX_BENCH=OFF -DGLIMMERBOX_SDL=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target trans_tests platform_tests slideshow_tests codec_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/tests/trans_tests --gtest_brief=1 \
  --gtest_filter='StartTransition*:*StopRequest*:Failures*:Shutdown*:*ThreadedAgainstInline*:*TwoEngines*'
build-tsan/tests/platform_tests --gtest_brief=1
# The show decodes its next picture ahead on a worker while the main thread draws and decodes.
build-tsan/tests/slideshow_tests --gtest_brief=1 --gtest_filter='*Prefetch*'
build-tsan/tests/codec_tests --gtest_brief=1 --gtest_filter='*TwoThreads*'

# The Windows programs under Wine: the 64-bit ones fully (the Windows tests, the smoke of a packed
# saver checked against the Linux build's render of the same package, the panel, sound and clips),
# the 32-bit ones by the smoke alone: they share every source but the compiler's target.
. tests/win32/wine_loader.sh
if ! wine_32bit_runs; then
  reason=$(wine_32bit_reason)
  skipped+=("the 32-bit Windows smoke under Wine: $reason")
  echo "test.sh: the 64-bit Windows programs run through Wine's 64-bit loader: $reason"
  wine_use_64bit_loader build-win64
fi
stage "4. the Windows programs under Wine"
bash tests/win32/run_wine_tests.sh build-win64 build-win64/wine-test-output \
  build-test/glimmerbox build-test/glimmerbox-pack
if wine_32bit_runs; then
  bash tests/win32/run_wine_tests.sh --smoke build-win32 build-win32/wine-test-output \
    build-test/glimmerbox build-test/glimmerbox-pack
else
  echo "SKIPPED: ${skipped[-1]}"
fi
# The Windows provider of pictures and glyphs (the imaging component, GDI) against the Linux
# decoders' reference pixels, under Wine with a prefix of its own; built in stage 1.
JOBS=$jobs bash scripts/test-win32-imaging.sh --build build-win64 --gtest_brief=1

# The packages as users get them: the Debian package installed into a clean Debian 12 root (also a
# CI step of its own: .ci/debian-install) and the Windows installer under Wine. The bootstrapped
# root, the downloaded Debian packages and a pristine Wine prefix are kept in
# /var/cache/glimmerbox-package-test between runs.
stage "5. the Debian package and the Windows installer"
bash scripts/package.sh "$jobs"
bash tests/packaging/debian_install_test.sh "dist/$(cd dist && ls -t glimmerbox_*_amd64.deb | head -1)" build-package/debian-install-test
bash tests/packaging/windows_installer_test.sh "dist/$(cd dist && ls -t glimmerbox-*-setup.exe | head -1)" build-package/windows-installer-test

echo "test.sh: every stage passed"
for s in "${skipped[@]}"; do echo "test.sh: SKIPPED: $s"; done
