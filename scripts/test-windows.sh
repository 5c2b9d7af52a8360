#!/usr/bin/env bash
# Cross-builds the Windows programs (scripts/build-windows.sh) and runs their tests under
# wine: the core's and the shared layer's tests, and the window driven under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
source scripts/wine-env.sh
trap 'wineserver -k 2>/dev/null || true' EXIT
(cd build-windows && ctest --output-on-failure)
