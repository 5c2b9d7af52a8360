#!/usr/bin/env bash
# The Windows installer as a user meets it, under wine in a fresh prefix of its own (so no
# earlier run or other test can hide or cause a leftover), on the X display in DISPLAY:
# - msiexec /i ... /qn puts the programs (the very files built) and the licence in
#   %LOCALAPPDATA%\Programs\Nembrel, the Start-menu shortcut, the "Open with" keys under
#   HKCU, and one entry in Add/Remove Programs with the version;
# - the installed window starts from its shortcut and closes; a .txt file whose name has a
#   space, opened the way Explorer's "Open with" opens it (the registered command, %1
#   replaced, the line run as it stands), gets its output;
# - a newer version installs over it and leaves one entry, of the newer version; so does
#   another build of that version (a new product code); the older one is then refused;
# - msiexec /x ... /qn leaves no file, folder, shortcut, key or entry.
# Usage: msi_install_test.sh NEMBREL_MSI NEMBREL_EXE NEMBREL_CLI_EXE
set -euo pipefail
msi=$(realpath "$1")
exe=$2
cli=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "msi_install_test: $*" >&2
    import -window root "$work/../nembrel-msi-failure.png" 2>/dev/null || true
    exit 1
}

# A prefix of the test's own, its server started apart as scripts/wine-env.sh does (wine's
# services would otherwise hold the test's output open).
export WINEPREFIX="$work/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

# Runs a Windows program; its output without CRs.
win() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
local_app_data=$(win cmd /c echo %LOCALAPPDATA%)
install_dir="$(winepath -u "$local_app_data")/Programs/Nembrel"
shortcut="$(winepath -u "$(win cmd /c echo %APPDATA%)")/Microsoft/Windows/Start Menu/Programs/Nembrel.lnk"

# Every key and value the installer writes, as KEY or KEY|VALUE.
registered=(
    'HKCU\Software\Nembrel'
    'HKCU\Software\Classes\Nembrel.List'
    'HKCU\Software\Classes\Applications\nembrel.exe'
    'HKCU\Software\Classes\.txt\OpenWithProgids|Nembrel.List'
    'HKCU\Software\Classes\.csv\OpenWithProgids|Nembrel.List'
)
registry_has() {
    local key=${1%|*}
    if [ "$key" = "$1" ]; then
        wine reg query "$key" </dev/null >/dev/null 2>&1
    else
        wine reg query "$key" /v "${1#*|}" </dev/null >/dev/null 2>&1
    fi
}
# A value's data as reg query prints it (the text after its type).
registry_value() {
    if [ $# -eq 2 ]; then
        win reg query "$1" /v "$2"
    else
        win reg query "$1" /ve
    fi | sed -n 's/^ .*REG_[A-Z_]*    //p'
}

# Add/Remove Programs' entries named Nembrel, one "PRODUCT_CODE VERSION" a line. wine keeps
# them under HKLM even for a per-user install; Windows keeps them with the user.
entries() {
    win uninstaller --list | sed -n 's/^\({[^}]*}\)|||Nembrel$/\1/p' | while read -r code; do
        for root in HKCU HKLM; do
            version=$(registry_value "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" DisplayVersion)
            if [ -n "$version" ]; then
                echo "$code $version"
                break
            fi
        done
    done
}
expect_one_entry() {
    local found
    found=$(entries)
    [ "$(echo "$found" | grep -c .)" -eq 1 ] && [ "${found#* }" = "$1" ] ||
        fail "Add/Remove Programs holds '$found', not one Nembrel $1"
}

# Waits up to 20 s for a window whose title matches the pattern; prints its id.
window() {
    for _ in $(seq 200); do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "no window titled $1"
}
# Closes the window as a user would and waits up to 10 s for it to go.
close_window() {
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Nembrel [0-9]' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window did not close"
}

[ ! -e "$install_dir" ] && [ ! -e "$shortcut" ] && [ -z "$(entries)" ] ||
    fail "the fresh prefix already holds Nembrel"

version=$(basename "$msi" | sed -n 's/^nembrel-\(.*\)-x64\.msi$/\1/p')
[ -n "$version" ] || fail "$msi is not named nembrel-<version>-x64.msi"
wine msiexec /i "$(winepath -w "$msi")" /qn </dev/null >/dev/null 2>&1 ||
    fail "msiexec /i failed: $?"

cmp -s "$exe" "$install_dir/nembrel.exe" || fail "nembrel.exe is not the one built"
cmp -s "$cli" "$install_dir/nembrel-cli.exe" || fail "nembrel-cli.exe is not the one built"
grep -q '^MIT License' "$install_dir/LICENSE.txt" || fail "no licence in $install_dir"
[ -f "$shortcut" ] || fail "no shortcut $shortcut"
for entry in "${registered[@]}"; do
    registry_has "$entry" || fail "$entry is not registered"
done
installed_exe="$local_app_data\Programs\Nembrel\nembrel.exe"
command=$(registry_value 'HKCU\Software\Classes\Nembrel.List\shell\open\command')
[ "$command" = "\"$installed_exe\" \"%1\"" ] || fail "the Open with command is $command"
[ "$(registry_value 'HKCU\Software\Classes\Applications\nembrel.exe\shell\open\command')" = "$command" ] ||
    fail "Choose another app's command differs from Open with's"
expect_one_entry "$version"

# The installed window, started from its shortcut, and closed.
wine start /unix "$shortcut" </dev/null >/dev/null 2>&1
form=$(window '^Nembrel [0-9]')
close_window "$form"

# "Open with" on a list whose name has a space, run as Explorer runs it: the registered
# command with %1 replaced, the whole line handed to the system as it stands (a batch file
# of that one line; wine's own shell does not read HKCU's classes, Windows' does).
printf 'pear\r\nApple\r\npear\r\napple\r\n' >"$work/my list.txt"
list_path=$(winepath -w "$work/my list.txt")
printf '@%s\r\n' "${command//%1/"$list_path"}" >"$work/open-with.bat"
wine cmd /c "$(winepath -w "$work/open-with.bat")" </dev/null >/dev/null 2>&1 &
opened=$!
form=$(window '^Nembrel [0-9]')
for _ in $(seq 200); do
    [ -f "$work/my list_out.txt" ] && break
    sleep 0.1
done
[ "$(od -An -c "$work/my list_out.txt" 2>/dev/null)" = "$(printf 'Apple\r\napple\r\npear\r\n' | od -An -c)" ] ||
    fail "Open with wrote $(od -An -c "$work/my list_out.txt" 2>/dev/null || echo nothing)"
close_window "$form"
wait "$opened" || fail "the Open with command ended with $?"

# A newer version over it, then another build of the newer version: one entry each time,
# the newer one; then the older one is refused.
newer_version=$(echo "$version" | awk -F. -v OFS=. '{ $NF += 1; print }')
newer="$work/nembrel-$newer_version-x64.msi"
"$here/../build-msi.sh" "$newer_version" "$newer" "$exe" "$cli"
wine msiexec /i "$(winepath -w "$newer")" /qn </dev/null >/dev/null 2>&1 ||
    fail "msiexec /i of $newer_version over $version failed: $?"
expect_one_entry "$newer_version"
[ -f "$install_dir/nembrel.exe" ] && [ -f "$shortcut" ] || fail "the upgrade lost files"
rebuilt="$work/rebuilt/nembrel-$newer_version-x64.msi"
"$here/../build-msi.sh" "$newer_version" "$rebuilt" "$exe" "$cli"
wine msiexec /i "$(winepath -w "$rebuilt")" /qn </dev/null >/dev/null 2>&1 ||
    fail "msiexec /i of another build of $newer_version failed: $?"
expect_one_entry "$newer_version"
[ -f "$install_dir/nembrel.exe" ] && [ -f "$shortcut" ] || fail "the same version's upgrade lost files"
if wine msiexec /i "$(winepath -w "$msi")" /qn </dev/null >/dev/null 2>&1; then
    fail "$version installed over $newer_version"
fi
expect_one_entry "$newer_version"

wine msiexec /x "$(winepath -w "$rebuilt")" /qn </dev/null >/dev/null 2>&1 || fail "msiexec /x failed: $?"
[ ! -e "$install_dir" ] || fail "$install_dir is left: $(ls -A "$install_dir")"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
for entry in "${registered[@]}"; do
    if registry_has "$entry"; then fail "$entry is left"; fi
done
[ -z "$(entries)" ] || fail "Add/Remove Programs still holds $(entries)"
echo "msi_install_test: installed, started, opened a list, upgraded twice, refused a downgrade, removed"
