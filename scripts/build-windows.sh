#!/usr/bin/env bash
# Cross-builds the Windows programs into build-windows/ (Release): nembrel.exe, the native
# window, nembrel-cli.exe, the command line, and nembrel-bench.exe, each one static exe that
# needs no DLL beside it; and what a user downloads: nembrel-<version>-x64.msi, the
# installer (packaging/windows/), and nembrel-<version>-x64-portable.zip. Installs the
# mingw-w64 cross compiler, wine, wixl and msitools (the MSI) and zip first; wine runs the
# tests (see test-windows.sh). Extra arguments go to cmake's configure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh g++-mingw-w64-x86-64-posix wine wine64 xvfb openbox xdotool wixl msitools zip
source scripts/wine-env.sh
trap 'wineserver -k 2>/dev/null || true' EXIT
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build-windows
