#!/usr/bin/env bash
# Sets up, builds the program alone (not the tests or the benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target nembrel
exec build/qt/nembrel
