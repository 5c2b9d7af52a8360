#!/usr/bin/env bash
# Builds the Debian package build/nembrel_<version>_<arch>.deb from the Release build and
# checks it: desktop entry and AppStream metainfo validated (offline), lintian without
# errors, the package's files listed, its nembrel-cli run from the files as the package
# installs them, and its desktop entry taking files of the plain-text types. Install it with: apt install ./build/nembrel_…deb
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

# The command line as installed, stripped, with the system's libraries: it must start and
# tell the package's version.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
version=$(dpkg-deb -f "$deb" Version)
said=$("$unpacked/usr/bin/nembrel-cli" --version)
[ "$said" = "nembrel-cli $version" ] || { echo "installed nembrel-cli --version: $said" >&2; exit 1; }
[ -f "$unpacked/usr/share/man/man1/nembrel-cli.1.gz" ] || { echo "no nembrel-cli(1)" >&2; exit 1; }
echo "Installed nembrel-cli runs: $said"

# File managers offer "Open with Nembrel" for plain text, lists in CSV and tab-separated ones.
entry=$(find "$unpacked/usr/share/applications" -name '*.desktop' | head -1)
grep -qx 'Exec=nembrel %F' "$entry" || { echo "$entry: no Exec=nembrel %F" >&2; exit 1; }
for type in text/plain text/csv text/tab-separated-values; do
    grep -q "^MimeType=.*$type;" "$entry" || { echo "$entry: no MimeType $type" >&2; exit 1; }
done
echo "Installed desktop entry opens files: $(grep '^MimeType=' "$entry")"
echo "Built and checked $deb"
