#!/usr/bin/env bash
# Sets up, checks the layout of the code (scripts/check-format.sh), builds and runs every
# test: the Release build in build/, then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/. Between the two it builds the Debian package
# from the Release build and checks it, and builds everything with clang into build-clang/.
# Last, the Windows build, cross-built into build-windows/ and tested under wine. The tests labelled big
# (lines of gigabytes, the longest cases) run once, in the Release build, one at a time.
#
# With --quick: the Release build and its tests without the big ones; no package, no
# sanitizers, no Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
    "") ;;
    --quick) quick=true ;;
    *) echo "Usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

scripts/setup.sh
scripts/check-format.sh
scripts/build.sh
if $quick; then
    (cd build && ctest --output-on-failure -j"$(nproc)" -LE big)
    exit 0
fi
(cd build && ctest --output-on-failure -j"$(nproc)")
scripts/package.sh

# Everything built once more with clang, the tests' warnings on: what g++ lets through (a
# literal's escape out of range, say) does not pass there unseen.
scripts/setup.sh clang
CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-clang

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEMBREL_SANITIZE=ON >/dev/null
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
(cd build-asan && ctest --output-on-failure -j"$(nproc)" -LE big)

scripts/test-windows.sh
