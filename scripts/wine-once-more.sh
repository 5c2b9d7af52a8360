#!/usr/bin/env bash
# Runs a Windows test program under wine (for CTest, in place of the emulator), and once
# more when wine's loader lost its connection to the wine server before the program
# started: it failed, and all it said is that one line ("wine client error:0: recvmsg:
# Connection reset by peer"). The program's standard error reaches CTest after it ends.
# Usage: wine-once-more.sh PROGRAM [ARGUMENT]...
set -uo pipefail
said=$(mktemp)
trap 'rm -f "$said"' EXIT
for attempt in 1 2; do
    status=0
    wine "$@" 2> "$said" || status=$?
    cat "$said" >&2
    if [ "$attempt" = 2 ] || [ "$status" = 0 ] || [ "$(wc -l < "$said")" -gt 1 ] ||
        ! grep -q '^wine client error:' "$said"; then
        exit "$status"
    fi
    echo "wine-once-more.sh: wine lost its server before $1 started; run again" >&2
done
