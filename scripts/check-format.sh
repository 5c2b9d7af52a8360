#!/usr/bin/env bash
# Checks that every C++ file of the repository is as .clang-format lays it out; names the
# files that are not and exits 1. With --fix, lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=false
[ "${1:-}" = "--fix" ] && fix=true

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if $fix; then
    clang-format -i "${files[@]}"
    exit 0
fi
bad=()
for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
    echo "Not as .clang-format lays them out (scripts/check-format.sh --fix):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
