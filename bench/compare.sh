#!/usr/bin/env bash
# Side-by-side benchmark of nembrel-bench against sort | uniq.
#
#   bench/compare.sh [SIZE...]      sizes among 0.5m 5m 20m 50m ru5m pl5m
#                                   (default: 0.5m 5m ru5m pl5m)
#   RUNS=5 bench/compare.sh 5m      runs of each command per size (default 3, 50m: 1)
#   bench/compare.sh ext50m         the pass in sorted runs on disk (--memory 256M) against
#                                   sort -S 256M, on the 50M list; ext20m: --memory 64M against
#                                   sort -S 64M on the 20M list; ext200m: --memory 1G on a
#                                   200M list (about 4 GB; the pass alone)
#   bench/compare.sh modes          on the 5M list, each mode beside the pipeline a user would
#                                   reach for: --keep-order / perl's first-seen filter,
#                                   --ignore-case / sort -f | uniq -i, --count / sort | uniq -c,
#                                   --only-repeated / sort | uniq -d, and the default pass;
#                                   then --keep-order and the default pass of the 20M list at
#                                   --memory 64M (on disk)
#   bench/compare.sh lists          on the 5M list, --except with a 1M-line stop-list (every
#                                   fifth line of the list, and as many lines it lacks) beside
#                                   LC_ALL=C comm -23 of both sorted -u; then --key 2 on a
#                                   5M-row CSV (a number, the list's line, a number) beside
#                                   LC_ALL=C sort -t, -k2,2 -u; the sets written must agree
#   bench/compare.sh utf16          the 5M list saved as UTF-16 LE (with its mark) beside the
#                                   same list in UTF-8, in turn; the outputs must hold the
#                                   same text
#
# ru5m is a 5M-line list that is nine tenths Cyrillic, CR LF, sorted under ru_RU.UTF-8;
# pl5m nine tenths Polish words under pl_PL.UTF-8; the others are the mostly-ASCII lists
# under C.UTF-8. For each size, one round runs every command once, in turn, and rounds
# repeat, so that a noisy machine slows all of them alike. Prints medians of wall time
# and peak memory (GNU time) and the ratios, and checks on an ASCII-only file that both
# write the same set of lines. The pipeline under a UTF-8 locale (the list's own, else
# en_US.UTF-8) runs for sizes up to 5m.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(0.5m 5m ru5m pl5m)

scripts/setup.sh time locales
# ensure_locale NAME: generates the UTF-8 locale NAME (en_US.UTF-8) unless it exists.
ensure_locale() {
    local pattern="^${1%%.*}\.utf-\?8$"
    locale -a 2>/dev/null | grep -qi "$pattern" && return
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo sed -i "s/^# *\($1 UTF-8\)/\1/" /etc/locale.gen
    $sudo locale-gen >/dev/null
}
for locale in en_US.UTF-8 ru_RU.UTF-8 pl_PL.UTF-8; do ensure_locale "$locale"; done
scripts/build.sh >/dev/null

data=bench/data
results=bench/results
mkdir -p "$data" "$results"
bin=build/bench

lines_of() {
    case "$1" in
        0.5m) echo 500000 ;;
        5m | ru5m | pl5m) echo 5000000 ;;
        20m) echo 20000000 ;;
        50m) echo 50000000 ;;
        200m) echo 200000000 ;;
        *) echo "unknown size $1" >&2; exit 2 ;;
    esac
}

# The list's locale for nembrel and for the locale pipeline, its line ends and its mix.
locale_of() {
    case "$1" in ru5m) echo ru_RU.UTF-8 ;; pl5m) echo pl_PL.UTF-8 ;; *) echo C.UTF-8 ;; esac
}
pipeline_locale_of() {
    case "$1" in ru5m | pl5m) locale_of "$1" ;; *) echo en_US.UTF-8 ;; esac
}
endings_of() {
    case "$1" in ru5m) echo crlf ;; *) echo lf ;; esac
}
mix_of() {
    case "$1" in ru5m) echo cyrillic=90 ;; pl5m) echo polish=90 ;; *) echo "" ;; esac
}

generate() {  # size [ascii]
    local mix=${2:-$(mix_of "$1")} endings count=${1#[a-z][a-z]}
    endings=$(endings_of "$1")
    local file="$data/list-$count${mix:+-${mix%%=*}}-$endings.txt"
    [ -s "$file" ] || "$bin/generate-lists" "$(lines_of "$1")" "$endings" 1 $mix > "$file"
    echo "$file"
}

# measure LABEL COMMAND...: one timed run, appended to the raw results as
# "size label wall-seconds peak-KiB [pass-seconds]"; the last is what the program itself
# reports as the time of its pass (nembrel-bench and window-pass-bench print it; the
# window's program prints it with the locale's decimal comma under ru_RU and pl_PL).
measure() {
    local label=$1
    shift
    /usr/bin/time -f '%e %M' -o "$results/time.tmp" "$@" > "$results/out.tmp" 2>> "$results/stderr.log"
    local pass
    pass=$(sed -n 's/.*seconds \([0-9.,]*\).*/\1/p' "$results/out.tmp" | tr , .)
    echo "$size $label $(cat "$results/time.tmp") $pass" >> "$raw"
}

# external SIZE LIST MEMORY: the pass with a memory budget that sends it through sorted
# runs on disk, then (for 50m) sort with the same buffer and its temporary files in the
# same folder, in turn; the output must be byte for byte the in-memory pass's. The pass
# also runs under a 1 GiB address-space limit with the budget it chooses itself.
external() {
    local size=$1 list=$2 memory=$3 file
    file=$(generate "$list")
    local out="${file%.txt}_out.txt"
    for ((run = 1; run <= ${RUNS:-1}; run++)); do
        measure nembrel-ext env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --trace --memory "$memory" "$file"
        grep -q 'external 1' "$results/out.tmp" || { echo "$size: not external" >&2; exit 1; }
        if [ "$list" = 50m ] || [ "$list" = 20m ]; then
            measure sort-C-S-uniq sh -c "LC_ALL=C sort -f -S $memory -T '$data' '$file' | uniq > /dev/null"
        fi
    done
    if [ "$list" = 50m ] || [ "$list" = 20m ]; then
        cp "$out" "$data/external_out.tmp"
        measure nembrel-as1G prlimit --as=1073741824 env LC_ALL=C.UTF-8 "$bin/nembrel-bench" "$file"
        measure nembrel-in-memory env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --trace "$file"
        if cmp -s "$out" "$data/external_out.tmp"; then
            echo "$size: output byte-identical to the in-memory pass: yes"
        else
            echo "$size: output byte-identical to the in-memory pass: NO"; exit 1
        fi
        rm -f "$data/external_out.tmp"
    fi
}

# utf16: the 5M list in UTF-8 and the same text in UTF-16 LE with its mark, in turn; the
# UTF-16 output, read back as UTF-8, must be the UTF-8 output.
utf16() {
    local file wide
    file=$(generate 5m)
    wide="${file%.txt}-utf16.txt"
    [ -s "$wide" ] || { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$file"; } > "$wide"
    for ((run = 1; run <= ${RUNS:-3}; run++)); do
        measure nembrel-utf8 env LC_ALL=C.UTF-8 "$bin/nembrel-bench" "$file"
        measure nembrel-utf16 env LC_ALL=C.UTF-8 "$bin/nembrel-bench" "$wide"
    done
    if cmp -s <(tail -c +3 "${wide%.txt}_out.txt" | iconv -f UTF-16LE -t UTF-8) "${file%.txt}_out.txt"; then
        echo "utf16: the same text as the UTF-8 list's output: yes"
    else
        echo "utf16: the same text as the UTF-8 list's output: NO"; exit 1
    fi
}

# modes: the modes in turn with the pipelines that stand for them, on the 5M list (C.UTF-8),
# then keep-order beside the default pass on disk, on the 20M list.
modes() {
    local file big
    file=$(generate 5m)
    for ((run = 1; run <= ${RUNS:-3}; run++)); do
        measure nembrel-keep env LC_ALL=C.UTF-8 "$bin/nembrel-bench" "$file"
        measure nembrel-keep-order env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --keep-order "$file"
        measure perl-first-seen sh -c "perl -ne 'print if !\$s{\$_}++' '$file' > /dev/null"
        measure nembrel-ignore-case env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --ignore-case "$file"
        measure sort-C-uniq-i sh -c "LC_ALL=C sort -f '$file' | uniq -i > /dev/null"
        measure nembrel-count env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --count "$file"
        measure sort-C-uniq-c sh -c "LC_ALL=C sort '$file' | uniq -c > /dev/null"
        measure nembrel-only-repeated env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --only-repeated "$file"
        measure sort-C-uniq-d sh -c "LC_ALL=C sort '$file' | uniq -d > /dev/null"
    done
    big=$(generate 20m)
    for ((run = 1; run <= ${RUNS_DISK:-1}; run++)); do
        measure nembrel-ext-default env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --memory 64M "$big"
        measure nembrel-ext-keep-order env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --memory 64M --keep-order "$big"
    done
}

# lists: a stop-list subtracted and rows by a column, beside the pipelines that do it.
lists() {
    local file stop csv
    file=$(generate 5m)
    stop="$data/stop-1m.txt"
    csv="$data/rows-5m.csv"
    # awk stops itself at the millionth line: a head cutting the pipe would fail it.
    [ -s "$stop" ] || awk 'NR % 5 > 1 { next } ++n > 1000000 { exit }
        NR % 5 == 0 { print } NR % 5 == 1 { print "not in the list " NR }' "$file" > "$stop"
    [ -s "$csv" ] || awk '{ printf "%d,%s,%d\n", NR, $0, NR % 97 }' "$file" > "$csv"
    for ((run = 1; run <= ${RUNS:-3}; run++)); do
        measure nembrel-except env LC_ALL=C.UTF-8 "$bin/nembrel-bench" --except "$stop" "$file"
        measure comm-23 bash -c "LC_ALL=C comm -23 <(LC_ALL=C sort -u '$file') <(LC_ALL=C sort -u '$stop') > '$data/comm.tmp'"
        measure nembrel-key2 env LC_ALL=C.UTF-8 "$bin/nembrel-bench" -t, -k2 "$csv"
        measure sort-key2 sh -c "LC_ALL=C sort -t, -k2,2 -u '$csv' > '$data/sort-key.tmp'"
    done
    if cmp -s <(LC_ALL=C sort "${file%.txt}_out.txt") "$data/comm.tmp"; then
        echo "lists: --except writes the lines comm -23 does: yes"
    else
        echo "lists: --except writes the lines comm -23 does: NO"; exit 1
    fi
    if cmp -s <(cut -d, -f2 "${csv%.csv}_out.csv" | LC_ALL=C sort) <(cut -d, -f2 "$data/sort-key.tmp" | LC_ALL=C sort); then
        echo "lists: --key 2 keeps the keys sort -k2,2 -u does: yes"
    else
        echo "lists: --key 2 keeps the keys sort -k2,2 -u does: NO"; exit 1
    fi
    rm -f "$data/comm.tmp" "$data/sort-key.tmp"
}

raw="$results/raw-$(date +%Y%m%d-%H%M%S).txt"
for size in "${sizes[@]}"; do
    case "$size" in
        modes) size=modes; modes; continue ;;
        lists) lists; continue ;;
        utf16) utf16; continue ;;
        ext20m) external ext20m 20m 64M; continue ;;
        ext50m) external ext50m 50m 256M; continue ;;
        ext200m) external ext200m 200m 1G; continue ;;
    esac
    file=$(generate "$size")
    locale=$(locale_of "$size")
    utf8_locale=$(pipeline_locale_of "$size")
    runs=${RUNS:-3}
    [ "$size" = 50m ] && runs=${RUNS:-1}
    for ((run = 1; run <= runs; run++)); do
        # The window pass runs right before or right after the driver, in turn, so that
        # both meet the machine in the same state.
        window=""
        [ -x "$bin/window-pass-bench" ] && [ "$size" != 50m ] && [ "$size" != 20m ] && window=yes
        if [ -n "$window" ] && ((run % 2 == 0)); then
            measure window-keep env LC_ALL="$locale" "$bin/window-pass-bench" "$file"
        fi
        measure nembrel-keep env LC_ALL="$locale" "$bin/nembrel-bench" "$file"
        if [ -n "$window" ] && ((run % 2 == 1)); then
            measure window-keep env LC_ALL="$locale" "$bin/window-pass-bench" "$file"
        fi
        measure nembrel-drop env LC_ALL="$locale" "$bin/nembrel-bench" --drop-with-original "$file"
        measure sort-C-uniq sh -c "LC_ALL=C sort -f '$file' | uniq > /dev/null"
        measure sort-C-uniq-u sh -c "LC_ALL=C sort -f '$file' | uniq -u > /dev/null"
        if [ "$size" != 50m ] && [ "$size" != 20m ]; then
            measure sort-utf8-uniq sh -c "LC_ALL=$utf8_locale sort -f '$file' | uniq > /dev/null"
            measure sort-utf8-uniq-u sh -c "LC_ALL=$utf8_locale sort -f '$file' | uniq -u > /dev/null"
        fi
    done
done
rm -f "$results/time.tmp" "$results/out.tmp"

# Medians per size and command, then the table.
awk '
    { key = $1 " " $2; n[key]++; wall[key, n[key]] = $3; mem[key, n[key]] = $4; pass[key, n[key]] = $5 }
    function median(arr, key, count,    i, j, t, v) {
        for (i = 1; i <= count; i++) v[i] = arr[key, i]
        for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
    }
    END {
        for (key in n) { W[key] = median(wall, key, n[key]); M[key] = median(mem, key, n[key]) / 1024; P[key] = median(pass, key, n[key]) }
        printf "| size | command | runs | wall s (median) | peak MiB (median) |\n|---|---|---|---|---|\n"
        for (key in n) printf "| %s | %s | %d | %.2f | %.0f |\n", substr(key, 1, index(key, " ") - 1), substr(key, index(key, " ") + 1), n[key], W[key], M[key] | "sort -V"
        close("sort -V")
        printf "\n| size | ratio | value |\n|---|---|---|\n"
        split("0.5m 5m 20m 50m ru5m pl5m", S, " ")
        for (s = 1; s <= 6; s++) {
            z = S[s]
            if (!((z " nembrel-keep") in n)) continue
            printf "| %s | wall keep / C sort+uniq | %.3f |\n", z, W[z " nembrel-keep"] / W[z " sort-C-uniq"]
            printf "| %s | wall drop / C sort+uniq -u | %.3f |\n", z, W[z " nembrel-drop"] / W[z " sort-C-uniq-u"]
            if ((z " sort-utf8-uniq") in n) {
                printf "| %s | wall keep / UTF-8 sort+uniq | %.3f |\n", z, W[z " nembrel-keep"] / W[z " sort-utf8-uniq"]
                printf "| %s | wall drop / UTF-8 sort+uniq -u | %.3f |\n", z, W[z " nembrel-drop"] / W[z " sort-utf8-uniq-u"]
            }
            printf "| %s | peak memory keep / C sort+uniq | %.3f |\n", z, M[z " nembrel-keep"] / M[z " sort-C-uniq"]
            if ((z " window-keep") in n)
                printf "| %s | pass time, window with live bar / driver | %.3f |\n", z, P[z " window-keep"] / P[z " nembrel-keep"]
        }
        if (("ext50m nembrel-ext") in n) {
            printf "| ext50m | wall --memory 256M / C sort -S 256M \\| uniq | %.3f |\n", W["ext50m nembrel-ext"] / W["ext50m sort-C-S-uniq"]
            printf "| ext50m | peak MiB --memory 256M | %.0f |\n", M["ext50m nembrel-ext"]
        }
        if (("ext50m nembrel-ext") in n && ("ext200m nembrel-ext") in n)
            printf "| ext200m/ext50m | wall --memory 1G 200M / --memory 256M 50M | %.2f |\n", W["ext200m nembrel-ext"] / W["ext50m nembrel-ext"]
        if (("ext20m nembrel-ext") in n) {
            printf "| ext20m | wall --memory 64M / C sort -S 64M \\| uniq | %.3f |\n", W["ext20m nembrel-ext"] / W["ext20m sort-C-S-uniq"]
            printf "| ext20m | peak MiB --memory 64M | %.0f |\n", M["ext20m nembrel-ext"]
        }
        if (("utf16 nembrel-utf16") in n) {
            printf "| utf16 | wall UTF-16 LE / UTF-8, the 5M list | %.3f |\n", W["utf16 nembrel-utf16"] / W["utf16 nembrel-utf8"]
            printf "| utf16 | pass time UTF-16 LE / UTF-8 | %.3f |\n", P["utf16 nembrel-utf16"] / P["utf16 nembrel-utf8"]
            printf "| utf16 | peak MiB UTF-16 LE / UTF-8 | %.3f |\n", M["utf16 nembrel-utf16"] / M["utf16 nembrel-utf8"]
        }
        if (("lists nembrel-except") in n) {
            printf "| lists | wall --except 1M-line list / C comm -23 of both sort -u | %.3f |\n", W["lists nembrel-except"] / W["lists comm-23"]
            printf "| lists | wall --key 2 -t, 5M rows / C sort -t, -k2,2 -u | %.3f |\n", W["lists nembrel-key2"] / W["lists sort-key2"]
            printf "| lists | pass s --except / --key 2 | %.2f / %.2f |\n", P["lists nembrel-except"], P["lists nembrel-key2"]
        }
        if (("modes nembrel-keep-order") in n) {
            printf "| modes | wall --keep-order / perl first-seen | %.3f |\n", W["modes nembrel-keep-order"] / W["modes perl-first-seen"]
            printf "| modes | wall --ignore-case / C sort -f \\| uniq -i | %.3f |\n", W["modes nembrel-ignore-case"] / W["modes sort-C-uniq-i"]
            printf "| modes | wall --count / C sort \\| uniq -c | %.3f |\n", W["modes nembrel-count"] / W["modes sort-C-uniq-c"]
            printf "| modes | wall --only-repeated / C sort \\| uniq -d | %.3f |\n", W["modes nembrel-only-repeated"] / W["modes sort-C-uniq-d"]
            printf "| modes | wall default pass (the same run) | %.2f |\n", W["modes nembrel-keep"]
            if (("modes nembrel-ext-keep-order") in n)
                printf "| modes | wall 20M --memory 64M --keep-order / default | %.3f |\n", W["modes nembrel-ext-keep-order"] / W["modes nembrel-ext-default"]
        }
        if (("5m nembrel-keep") in n && ("20m nembrel-keep") in n)
            printf "| 20m/5m | wall keep 20m / 5m | %.2f |\n", W["20m nembrel-keep"] / W["5m nembrel-keep"]
        if (("5m nembrel-keep") in n && ("50m nembrel-keep") in n)
            printf "| 50m/5m | wall keep 50m / 5m | %.2f |\n", W["50m nembrel-keep"] / W["5m nembrel-keep"]
    }' "$raw"

# Same lines as the pipeline where the two agree on what a line is: ASCII only, LF.
check=$(generate 0.5m ascii)
out="${check%.txt}_out.txt"
"$bin/nembrel-bench" "$check" > /dev/null
if cmp -s <(tr -d '\r' < "$out" | LC_ALL=C sort) <(LC_ALL=C sort -f "$check" | uniq | LC_ALL=C sort); then
    echo "same lines as sort -f | uniq: yes"
else
    echo "same lines as sort -f | uniq: NO"; exit 1
fi
"$bin/nembrel-bench" --drop-with-original "$check" > /dev/null
if cmp -s <(tr -d '\r' < "$out" | LC_ALL=C sort) <(LC_ALL=C sort -f "$check" | uniq -u | LC_ALL=C sort); then
    echo "same lines as sort -f | uniq -u: yes"
else
    echo "same lines as sort -f | uniq -u: NO"; exit 1
fi
echo "raw figures: $raw"
