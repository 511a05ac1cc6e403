#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite. Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)
# One compiler cache for every checkout of the tree: paths are taken relative to the checkout, so a
# fresh clone (CI's) reuses the objects an earlier clone compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# The core layers must keep compiling for Windows: the MinGW-w64 cross compiler checks them first.
bash scripts/check-portable.sh "$jobs"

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

# The Windows programs: both cross-built (64- and 32-bit), then, for each, the Windows tests and the
# smoke of a packed saver under Wine, checked against the Linux build's render of the same package.
GLIMMERBOX_WERROR=$werror bash scripts/build-windows.sh --tests "$jobs"
bash tests/win32/run_wine_tests.sh build-win64 build-win64/wine-test-output \
  build-test/glimmerbox build-test/glimmerbox-pack
bash tests/win32/run_wine_tests.sh build-win32 build-win32/wine-test-output \
  build-test/glimmerbox build-test/glimmerbox-pack
# The Windows provider of pictures and glyphs (the imaging component, GDI) against the Linux
# decoders' reference pixels, under Wine with a prefix of its own.
JOBS=$jobs bash scripts/test-win32-imaging.sh --gtest_brief=1
