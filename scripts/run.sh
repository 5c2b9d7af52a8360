#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x build/ui/nembrel ]; then
    exec build/ui/nembrel
fi
echo "Built the core library and build/bench/nembrel-bench; the window is not built yet."
