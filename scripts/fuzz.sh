#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 300) on a
# scratch copy of the stored corpus in a work folder, which also receives any crashing
# input; a target's dictionary (fuzz/<target>.dict) gives it the tokens that matter. New
# inputs worth keeping are copied by hand into fuzz/corpus/ (keep it small). The rules'
# target starts from the pass's corpus and dictionary: both read the same lists.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
scripts/setup.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNEMBREL_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzz_splitter fuzz_pass fuzz_rules fuzz_words
work=$(mktemp -d)
mkdir -p "$work/artifacts"
for target in splitter pass rules words; do
    seeds=$target
    [ "$target" = rules ] && seeds=pass
    mkdir -p "$work/$target"
    cp fuzz/corpus/$seeds/* "$work/$target/"
    dict=()
    [ -f fuzz/$seeds.dict ] && dict=(-dict=fuzz/$seeds.dict)
    build-fuzz/fuzz/fuzz_$target -max_len=1024 -max_total_time="$seconds" -print_final_stats=1 \
        "${dict[@]}" \
        -artifact_prefix="$work/artifacts/$target-" "$work/$target"
done
echo "corpus after fuzzing: $work (crashing inputs, if any: $work/artifacts)"
