#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb on a free display, with the openbox window
# manager. Both are stopped when the command ends; its exit status is returned.
# Usage: scripts/with-x11.sh COMMAND [ARGUMENTS...]
set -euo pipefail

work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
    for pid in $wm $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Wait up to ten seconds for a file to become non-empty.
wait_for() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    echo "with-x11: $2 did not start" >&2
    exit 1
}

# -displayfd: Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for "$work/display" Xvfb
export DISPLAY=":$(cat "$work/display")"

openbox --startup "sh -c 'echo ready > $work/wm'" >"$work/openbox.log" 2>&1 &
wm=$!
wait_for "$work/wm" openbox

status=0
"$@" || status=$?
exit "$status"
