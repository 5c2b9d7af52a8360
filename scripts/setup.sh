#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the window need.
# Quick when everything is already there; uses sudo only when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config clang-format
    libicu-dev libxxhash-dev
    googletest libgtest-dev
    qt6-base-dev qt6-base-dev-tools
    # Qt's own texts (the file dialog, the boxes' buttons) for the window in Russian.
    qt6-translations-l10n
    fonts-liberation2 fonts-dejavu-core
    xvfb openbox xdotool
    # Real text for the order's tests: word lists of languages with expansions, accents,
    # tailorings and Cyrillic.
    wngerman wfrench wdanish wnorwegian wswedish wspanish wpolish wukrainian hunspell-ru
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
