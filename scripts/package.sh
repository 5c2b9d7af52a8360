#!/usr/bin/env bash
# Builds the Debian package build/nembrel_<version>_<arch>.deb from the Release build and
# checks it: desktop entry and AppStream metainfo validated (offline), lintian without
# errors, and the package's files listed. Install it with: apt install ./build/nembrel_…deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file lintian appstream desktop-file-utils
scripts/build.sh
deb=$(cd build && cpack | sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p')
[ -f "$deb" ] || { echo "cpack made no package" >&2; exit 1; }

desktop-file-validate qt/resources/nembrel.desktop
appstreamcli validate --no-net --strict build/packaging/*.metainfo.xml
lintian --fail-on error --display-info "$deb"
dpkg-deb -c "$deb"
echo "Built and checked $deb"
