#!/usr/bin/env bash
# Builds the Windows installer from nembrel.wxs with wixl (Debian's wixl package; msibuild,
# from msitools, mends one table): a per-user MSI holding the two programs, the licence with
# CR LF line ends and the window's icon.
# Usage: build-msi.sh VERSION OUTPUT.msi NEMBREL_EXE NEMBREL_CLI_EXE
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: build-msi.sh VERSION OUTPUT.msi NEMBREL_EXE NEMBREL_CLI_EXE" >&2
    exit 2
fi
version=$1
output=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

# wixl takes no absolute path for a file to pack, only one relative to where it runs:
# everything is gathered in a folder of its own and packed from there.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$3" "$work/nembrel.exe"
cp "$4" "$work/nembrel-cli.exe"
cp "$repo/win/resources/nembrel.ico" "$work/nembrel.ico"
sed 's/\r*$/\r/' "$repo/LICENSE" >"$work/LICENSE.txt"

mkdir -p "$(dirname "$output")"
cd "$work"
wixl --arch x64 -D Version="$version" -D WindowExe=nembrel.exe -D CliExe=nembrel-cli.exe \
    -D LicenceFile=LICENSE.txt -D IconFile=nembrel.ico -o "$output.part" "$here/nembrel.wxs"

# wixl drops IncludeMaximum: the Upgrade row that finds older versions must also find another
# build of this very version (minimum and maximum inclusive, 256 + 512), as nembrel.wxs asks.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$here/nembrel.wxs")
msibuild "$output.part" \
    -q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'OLDER_OR_SAME_FOUND'" \
    -q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMin\`, \`VersionMax\`, \`Attributes\`,
        \`ActionProperty\`) VALUES ('{$upgrade_code}', '0.0.0', '$version', 768, 'OLDER_OR_SAME_FOUND')"
mv "$output.part" "$output"
