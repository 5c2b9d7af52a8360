#!/usr/bin/env bash
# Sets up, builds and runs every test: the Release build in build/, then the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/. Between the
# two it builds the Debian package from the Release build and checks it. Last, the Windows
# build, cross-built into build-windows/ and tested under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
scripts/package.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEMBREL_SANITIZE=ON >/dev/null
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
(cd build-asan && ctest --output-on-failure -j"$(nproc)")

scripts/test-windows.sh
