#!/usr/bin/env bash
# Drives the Windows window under wine on the X display in DISPLAY, as a user would: started
# with two files named on its command line (one good, one missing), it writes the good one's
# output and shows one error box titled "Nembrel"; Ctrl+O, a typed path and Return write the
# right output with the check box clear and ticked; a missing file shows the error box;
# "Сохранять порядок строк", ticked in the "Файл" menu from the keys, writes the lines in the
# order they came, is kept in the registry and shows ticked in the window started anew;
# "Except the lines of a list…", chosen from the keys, takes a list in its dialog, is kept in
# the registry and leaves the list's lines out of the output, a list gone since fails the pass
# with the error box, and the item chosen again forgets the list; the close box ends the
# program. The rules' values in the prefix's HKCU\Software\Nembrel are removed before and
# after.
# Usage: window_e2e.sh NEMBREL_EXE (with WINEPREFIX set and the wine server started).
set -euo pipefail
exe=$1
work=$(mktemp -d)
pid=""
settings='HKCU\Software\Nembrel'
forget_rules() {
    for name in keepOrder ignoreCase ignoreSpacing header exceptList; do
        wine reg delete "$settings" /v "$name" /f </dev/null >/dev/null 2>&1 || true
    done
}
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    forget_rules
    rm -rf "$work"
}
trap cleanup EXIT
forget_rules

fail() {
    echo "window_e2e: $*" >&2
    import -window root "$work/../nembrel-e2e-failure.png" 2>/dev/null || true
    exit 1
}

# Waits up to 60 s for a window whose title matches the pattern; prints its id. Wine's
# first start in a fresh session may take most of that.
window() {
    for _ in $(seq 600); do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "no window titled $1"
}

# Waits up to 20 s for the file to hold exactly the expected bytes.
expect_file() {
    for _ in $(seq 200); do
        [ -f "$1" ] && [ "$(od -An -c "$1")" = "$(printf "$2" | od -An -c)" ] && return 0
        sleep 0.1
    done
    fail "$1 holds $(od -An -c "$1" 2>/dev/null || echo nothing), not $2"
}

# Closes the window with Alt+F4 and waits up to 10 s for the program to end.
close_form() {
    xdotool windowactivate --sync "$form" key --clearmodifiers alt+F4
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the window did not close"
    wait "$pid"
    pid=""
}

# F10 and Down open "Файл" on "Открыть"; three Downs pass "Открыть папку результата"
# (grayed or not, the keys stop on it), "Выход" and the separators to the first rule item,
# "Сохранять порядок строк"; Return toggles it.
tick_first_rule() {
    xdotool windowactivate --sync "$form" key --delay 100 F10 Down Down Down Down Return
}

# Waits up to 10 s for the rule's kept value (as reg prints a REG_DWORD: 0x1, 0x0).
expect_kept() {
    local kept=""
    for _ in $(seq 20); do
        kept=$(wine reg query "$settings" /v "$1" </dev/null 2>/dev/null | tr -d '\r' |
            sed -n 's/.*REG_DWORD *//p')
        [ "$kept" = "$2" ] && return 0
        sleep 0.5
    done
    fail "$1 is kept as '$kept', not $2"
}

# F10 and Down open "Файл" on "Открыть"; seven Downs more pass the other items to the last,
# "Except the lines of a list…" (the window is in wine's English); Return chooses it.
choose_stop_list_item() {
    xdotool windowactivate --sync "$form" key --delay 100 F10 Down Down Down Down Down Down Down \
        Down Return
}

# Waits up to 10 s for the stop-list kept in the registry (a Windows path; "" for none).
expect_kept_list() {
    local kept=""
    for _ in $(seq 20); do
        # reg fails when there is no value: that is no list.
        kept=$({ wine reg query "$settings" /v exceptList </dev/null 2>/dev/null || true; } |
            tr -d '\r' | sed -n 's/.*REG_SZ *//p')
        [ "$kept" = "$1" ] && return 0
        sleep 0.5
    done
    fail "the stop-list is kept as '$kept', not '$1'"
}

# Start, as the keyboard gives it: Ctrl+O in the main window, the path, Return.
open_file() {
    xdotool windowactivate --sync "$form" key --clearmodifiers ctrl+o
    dialog=$(window '^Open$')
    xdotool windowactivate --sync "$dialog"
    xdotool type --delay 5 "$(winepath -w "$1")"
    xdotool key Return
}

printf 'pear\r\napple\r\npear\nfig\rapple\r\nplum' > "$work/list.txt"
printf 'b\na\nb\n' > "$work/named one.txt"
# As "Open with" starts it: full paths, a space in one, each its own argument.
wine "$exe" "$(winepath -w "$work/named one.txt")" "$(winepath -w "$work/gone.txt")" \
    </dev/null >/dev/null 2>&1 &
pid=$!
form=$(window '^Nembrel 1\.0')
expect_file "$work/named one_out.txt" 'a\nb\n'
box=$(window '^Nembrel$')
xdotool windowactivate --sync "$box" key Return
[ ! -e "$work/gone_out.txt" ] || fail "the missing file left gone_out.txt"

open_file "$work/list.txt"
expect_file "$work/list_out.txt" 'apple\r\nfig\r\npear\r\nplum\r\n'

# Tab from Start to the check box, Space ticks it.
xdotool windowactivate --sync "$form" key Tab space
open_file "$work/list.txt"
expect_file "$work/list_out.txt" 'fig\r\nplum\r\n'

open_file "$work/missing.txt"
box=$(window '^Nembrel$')
xdotool windowactivate --sync "$box" key Return
[ ! -e "$work/missing_out.txt" ] || fail "the failed pass left missing_out.txt"

# The first rule item ticked; the check box is still ticked: the lines that occur once, in
# the order they came.
printf 'pear\r\nfig\r\napple\r\nfig\r\n' > "$work/rules.txt"
tick_first_rule
open_file "$work/rules.txt"
expect_file "$work/rules_out.txt" 'pear\r\napple\r\n'
expect_kept keepOrder 0x1
close_form

# Started anew: the item shows the kept rule (the keys clear it, then tick it again), and
# the list, the check box clear now, is written in the order its lines came.
wine "$exe" </dev/null >/dev/null 2>&1 &
pid=$!
form=$(window '^Nembrel 1\.0')
tick_first_rule
expect_kept keepOrder 0x0
tick_first_rule
expect_kept keepOrder 0x1
open_file "$work/rules.txt"
expect_file "$work/rules_out.txt" 'pear\r\nfig\r\napple\r\n'

# A stop-list chosen in the item's own dialog: its line is left out, and it is kept.
printf 'fig\r\n' > "$work/stop.txt"
choose_stop_list_item
dialog=$(window '^Except the lines of a list$')
xdotool windowactivate --sync "$dialog"
xdotool type --delay 5 "$(winepath -w "$work/stop.txt")"
xdotool key Return
expect_kept_list "$(winepath -w "$work/stop.txt")"
open_file "$work/rules.txt"
expect_file "$work/rules_out.txt" 'pear\r\napple\r\n'
# Gone since: the pass fails with the error box, and the list is still the one chosen.
rm "$work/stop.txt" "$work/rules_out.txt"
open_file "$work/rules.txt"
box=$(window '^Nembrel$')
xdotool windowactivate --sync "$box" key Return
[ ! -e "$work/rules_out.txt" ] || fail "the pass without its stop-list wrote rules_out.txt"
expect_kept_list "$(winepath -w "$work/stop.txt")"
# Chosen again, the item forgets the list without asking.
choose_stop_list_item
expect_kept_list ""
open_file "$work/rules.txt"
expect_file "$work/rules_out.txt" 'pear\r\nfig\r\napple\r\n'
close_form
echo "window_e2e: files on the command line, both modes, the error box, a kept rule and a" \
    "stop-list as expected"
