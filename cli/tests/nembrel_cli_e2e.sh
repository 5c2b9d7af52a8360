#!/usr/bin/env bash
# Runs nembrel-cli as a script would and checks what it does: a table of argument cases
# (exit status, standard error word for word, nothing on standard output, which outputs
# are written and what they hold); a table of cases with standard input and output (a
# pipe or a file in, standard output or -o out, several inputs into one output); joined
# inputs holding NULs or UTF-16 without a mark; a piped list larger than the memory;
# then, on Linux, a stop by SIGINT or SIGTERM in the middle of a pass and one while a pipe
# is read, closed standard streams, --help on a full disk, the modes of joined inputs,
# names with control characters, -o naming a stream (in a private mount namespace), a stop
# while a reader holds standard output up, and the bar, drawn on a terminal but not into a
# file.
# Usage: nembrel_cli_e2e.sh [wine] NEMBREL_CLI (under wine: WINEPREFIX set, server started).
set -uo pipefail
program=("$@")
windows=""
[[ ${program[-1]} == *.exe ]] && windows=yes
# The order of the lines, and wine's reading of the file names as UTF-8.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "nembrel_cli_e2e: $*" >&2
    failures=$((failures + 1))
}

# wine's loader now and then loses its connection to the wine server before the program
# starts: it fails, its standard error is that one line ("wine client error:0: recvmsg:
# Connection reset by peer"), and the folder (listed as before, in LISTED) is as it was.
# Such a run is made once more, on its inputs made anew, and said on standard error.
wine_lost_its_server() {  # STATUS LISTED
    [ -n "$windows" ] && [ "$1" != 0 ] && [ "$(wc -l < "$work/stderr")" -le 1 ] &&
        grep -q '^wine client error:' "$work/stderr" && [ "$(ls -A "$dir")" = "$2" ] || return 1
    echo "nembrel_cli_e2e: row $row: wine lost its server before the program started; run again" >&2
}

kept=$'apple\nfig\npear\nplum\n'
dropped=$'fig\nplum\n'
try="Try 'nembrel-cli --help' for more information."

# fresh NAME: a new folder with three copies of one list, under names a script may meet.
fresh() {
    dir="$work/$1"
    mkdir -p "$dir"
    for name in list.txt -list.txt список.txt; do
        printf 'pear\napple\npear\nfig\r\napple\nplum' > "$dir/$name"
    done
}

# row STATUS STDERR OUTPUTS CONTENT ARGUMENTS...: runs the program in a fresh folder; it
# must exit with STATUS, write exactly STDERR (seconds shown as N) and nothing on
# standard output, and leave the outputs named in OUTPUTS (one a line), each holding
# CONTENT, and no other.
row=0
row() {
    local status=$1 stderr=$2 outputs=$3 content=$4
    shift 4
    row=$((row + 1))
    fresh "row$row"
    local actual attempt listed
    listed=$(ls -A "$dir")
    for attempt in 1 2; do
        actual=0
        (cd "$dir" && "${program[@]}" "$@" < /dev/null > "$work/stdout" 2> "$work/stderr") || actual=$?
        [ "$attempt" = 1 ] && wine_lost_its_server "$actual" "$listed" || break
        fresh "row$row"
    done
    local what="nembrel-cli $*"
    [ "$actual" = "$status" ] || fail "$what: exit status $actual, not $status"
    local said
    said=$(sed -E 's/[0-9]+\.[0-9]+ s$/N s/' "$work/stderr")
    [ "$said" = "$stderr" ] || fail "$what: standard error $(printf %q "$said"), not $(printf %q "$stderr")"
    [ ! -s "$work/stdout" ] || fail "$what: wrote on standard output: $(cat "$work/stdout")"
    local written
    written=$(cd "$dir" && ls -A | grep _out || true)
    [ "$written" = "$outputs" ] || fail "$what: left $(printf %q "$written"), not $(printf %q "$outputs")"
    for output in $written; do
        [ "$(cat "$dir/$output"; echo .)" = "$content." ] || fail "$what: $output holds $(od -c "$dir/$output")"
    done
}

no_file="nembrel-cli: no file given"$'\n'"$try"
row 2 "nembrel-cli: unknown option '--size'"$'\n'"$try" "" "$kept" --size 1 list.txt
row 2 "nembrel-cli: unknown option '-list.txt'"$'\n'"$try" "" "$kept" -list.txt
row 0 "" "-list_out.txt" "$kept" --quiet -- -list.txt
row 0 "" "-list_out.txt" "$kept" --quiet ./-list.txt
row 1 "nembrel-cli: Cannot open file missing.txt: No such file or directory" "list_out.txt" "$kept" --quiet missing.txt list.txt
row 2 "nembrel-cli: invalid value '12Q' for --memory"$'\n'"$try" "" "$kept" --memory 12Q list.txt
row 2 "nembrel-cli: option '--memory' needs a value"$'\n'"$try" "" "$kept" list.txt --memory
row 0 "" "список_out.txt" "$kept" --quiet список.txt
row 2 "nembrel-cli: invalid value 'no-such' for --encoding"$'\n'"$try" "" "$kept" --encoding no-such list.txt
row 0 "" "list_out.txt" "$dropped" --quiet --drop-with-original list.txt
row 0 "" "list_out.txt" "$kept" --quiet --memory=64K list.txt
# One output: a second -o would silently win over the first.
row 2 "nembrel-cli: option '-o' given twice"$'\n'"$try" "" "$kept" -o a.txt -o b.txt list.txt
row 2 "nembrel-cli: option '--output' given twice"$'\n'"$try" "" "$kept" -oa.txt --output=b.txt list.txt
# Piped: the line of figures, and no bar.
row 0 "nembrel-cli: list.txt -> list_out.txt: 6 lines read, 4 distinct, 4 written, N s" \
    "list_out.txt" "$kept" list.txt
row 0 "nembrel-cli: list.txt -> list_out.txt: 6 lines read, 4 distinct, 2 written, N s
nembrel-cli: список.txt -> список_out.txt: 6 lines read, 4 distinct, 2 written, N s" \
    "list_out.txt
список_out.txt" "$dropped" --drop-with-original list.txt список.txt

# Short options as sort and uniq spell them, bundled, their values joined or apart; long
# names cut short while they name one option alone.
row 0 "" "list_out.txt" "$dropped" -qu list.txt
row 0 "" "list_out.txt" $'apple\npear\n' -q -d list.txt
row 0 "" "list_out.txt" $'2\tapple\n1\tfig\n2\tpear\n1\tplum\n' -qci list.txt
row 0 "" "list_out.txt" "$kept" -qS64K list.txt
row 0 "" "list_out.txt" "$kept" list.txt -qS 64K
row 0 "" "all_out.txt" "$kept" -qoall_out.txt list.txt
row 0 "" "all_out.txt" "$dropped" -quo all_out.txt list.txt
row 0 "" "list_out.txt" "$dropped" --qui --drop list.txt
row 0 "" "all_out.txt" "$kept" --quiet --out=all_out.txt --mem 64K list.txt
row 2 "nembrel-cli: ambiguous option '--ignore': '--ignore-case' or '--ignore-spacing'"$'\n'"$try" \
    "" "$kept" --ignore list.txt
row 2 "nembrel-cli: unknown option '-x' in '-qx'"$'\n'"$try" "" "$kept" -qx list.txt
row 2 "nembrel-cli: invalid value '12Q' for -S"$'\n'"$try" "" "$kept" -S12Q list.txt
row 2 "nembrel-cli: option '-S' needs a value"$'\n'"$try" "" "$kept" list.txt -qS

# --help and --version on standard output, as they are (a CR a console may add dropped),
# by any of their names; on Windows "/?" too.
version=$("${program[@]}" --version 2>&1 | tr -d '\r') || fail "--version: exit status $?"
[[ $version =~ ^nembrel-cli\ [0-9]+\.[0-9]+$ ]] || fail "--version says $(printf %q "$version")"
help=$("${program[@]}" --help 2>/dev/null | tr -d '\r') || fail "--help: exit status $?"
[[ $help == "Usage: nembrel-cli [OPTION]... [FILE]..."* ]] || fail "--help says $(printf %q "$help")"
for option in -V --vers -qV; do
    said=$("${program[@]}" "$option" 2>&1 | tr -d '\r') || fail "$option: exit status $?"
    [ "$said" = "$version" ] || fail "$option says $(printf %q "$said")"
done
help_names=(-h --hel -qh)
[ -z "$windows" ] || help_names+=("/?")
for option in "${help_names[@]}"; do
    said=$("${program[@]}" "$option" 2>/dev/null | tr -d '\r') || fail "$option: exit status $?"
    [ "$said" = "$help" ] || fail "$option says $(printf %q "$said")"
done
# Every option --help shows with its short name, and one line wide at most 80 columns.
for shown in "  -u, --drop-with-original  " "  -d, --only-repeated  " "  -i, --ignore-case  " \
    "  -c, --count  " "  -o, --output FILE  " "  -S, --memory SIZE  " "  -q, --quiet  " \
    "  -h, --help  " "  -V, --version  "; do
    [[ $help == *$'\n'"$shown"* ]] || fail "--help does not show '$shown'"
done
[ "$(printf '%s\n' "$help" | awk 'length > 80' | wc -l)" = 0 ] || fail "--help has lines over 80 columns"

# Standard streams and one output of several inputs: each case runs the program in a fresh
# folder, standard input from a pipe (or from a file), and checks the exit status, both
# streams word for word and the files it leaves. Spills and outputs for standard output go
# to a temporary folder of the test's own, which must be left empty (on Linux: wine keeps
# its own files in $TMPDIR, and gives the Windows programs the prefix's folder).
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
temporary_folder_empty() {  # WHAT
    [ -n "$windows" ] || [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: left $(ls -A "$TMPDIR") in the temporary folder"
}
figures() {  # INPUT OUTPUT READ DISTINCT WRITTEN: the line of figures
    echo "nembrel-cli: $1 -> $2: $3 lines read, $4 distinct, $5 written, N s"
}
# stream STDIN STATUS STDOUT STDERR FILES ARGUMENTS...: STDIN (a printf format) is piped
# in, or with "<" read from a file; STDOUT is a printf format too. FILES is what the folder
# holds after, "name=content." a line, the three lists of fresh aside; the files named in
# the array made ("name=printf format") are made before the run, and the standard streams
# numbered in closing ("0", "1 2") are closed for it (<&-, >&-).
made=()
closing=""
run_closing() {  # ARGUMENTS...: the program, with the streams in closing closed
    local stream
    for stream in $closing; do eval "exec $stream>&-"; done
    exec "${program[@]}" "$@"
}
stream() {
    local input=$1 status=$2 stdout=$3 stderr=$4 files=$5 entry
    shift 5
    row=$((row + 1))
    local inputs=("${made[@]}")
    made=()
    make_inputs() {
        fresh "row$row"
        for entry in "${inputs[@]}"; do
            # shellcheck disable=SC2059
            printf "${entry#*=}" > "$dir/${entry%%=*}"
        done
    }
    make_inputs
    local what="nembrel-cli $* (row $row${closing:+, closed: $closing})" actual=0
    # shellcheck disable=SC2059
    printf "${input#<}" > "$work/stdin"
    local attempt listed
    listed=$(ls -A "$dir")
    for attempt in 1 2; do
        actual=0
        if [[ $input == "<"* ]]; then
            (cd "$dir" && run_closing "$@" < "$work/stdin" > "$work/stdout" 2> "$work/stderr") ||
                actual=$?
        else
            cat "$work/stdin" | (cd "$dir" && run_closing "$@" > "$work/stdout" 2> "$work/stderr") ||
                actual=$?
        fi
        [ "$attempt" = 1 ] && wine_lost_its_server "$actual" "$listed" || break
        make_inputs
    done
    closing=""
    [ "$actual" = "$status" ] || fail "$what: exit status $actual, not $status"
    local said
    said=$(sed -E 's/[0-9]+\.[0-9]+ s$/N s/' "$work/stderr")
    [ "$said" = "$stderr" ] || fail "$what: standard error $(printf %q "$said"), not $(printf %q "$stderr")"
    # shellcheck disable=SC2059
    cmp -s "$work/stdout" <(printf "$stdout") ||
        fail "$what: standard output $(od -c "$work/stdout"), not $(printf "$stdout" | od -c)"
    local left="" name
    for name in $(cd "$dir" && ls -A); do
        case $name in list.txt | -list.txt | список.txt) ;; *) left+="$name=$(cat "$dir/$name"; echo .)"$'\n' ;; esac
    done
    [ "$left" = "$files" ] || fail "$what: left $(printf %q "$left"), not $(printf %q "$files")"
    temporary_folder_empty "$what"
}
lf_kept=$'apple\nfig\npear\nplum\n'
conflict="nembrel-cli: options '--only-repeated' and '--drop-with-original' cannot be used together"$'\n'"$try"
# From a pipe or a file, to standard output, in CR LF or LF; a byte-order mark counts.
stream 'b\na\nb\n' 0 'a\nb\n' "$(figures "standard input" "standard output" 3 2 2)" "" -
stream '<b\na\nb\n' 0 'a\nb\n' "" "" --quiet -
stream 'b\na\nb' 0 'a\nb\n' "" "" --eol lf --quiet -
stream '\xff\xfeb\0\n\0a\0\n\0b\0' 0 '\xff\xfea\0\n\0b\0\n\0' "" "" --quiet -
stream "" 0 "" "" "" --quiet -
# The output's lines end as the input's first line does (a text without one: the
# system's, CR LF on Windows); --eol names another.
own_end='\n'
[ -z "$windows" ] || own_end='\r\n'
stream 'b\r\na\nb' 0 'a\r\nb\r\n' "" "" -q
stream 'b\ra\r\nb' 0 'a\rb\r' "" "" -q
stream 'b' 0 "b$own_end" "" "" -q
stream 'b\r\na\r\n' 0 'a\nb\n' "" "" -q --eol lf
stream 'b\na\n' 0 'a\r\nb\r\n' "" "" -q --eol=crlf
stream 'b\ra\r' 0 'a\nb\n' "" "" -q --eol lf
stream 'b\ra\r' 0 'a\r\nb\r\n' "" "" -q --eol crlf
# No FILE: standard input, a pipe or a file, as "-" reads it.
stream 'b\na\nb\n' 0 'a\nb\n' "$(figures "standard input" "standard output" 3 2 2)" ""
stream '<b\na\nb\n' 0 'a\nb\n' "" "" -q
stream 'b\na\nb\n' 0 "" "" $'out.txt=b\n.\n' -qdo out.txt
# To a file: -o, also the input itself (replaced by the result); "-o -" to standard output.
stream 'b\na\nb\n' 0 "" "$(figures "standard input" out.txt 3 2 2)" $'out.txt=a\nb\n.\n' - -o out.txt
stream "" 0 "" "" "" --quiet --eol=lf -o list.txt list.txt
[ "$(cat "$dir/list.txt"; echo .)" = "$lf_kept." ] || fail "-o list.txt list.txt: list.txt holds $(od -c "$dir/list.txt")"
stream "" 0 "$lf_kept" "" "" --quiet --eol lf -o - list.txt
# Several inputs into one output, in the order named; a header from the first alone.
made=('a.csv=name\nfig\napple\n' 'b.csv=name\nfig')
stream 'name\nplum\n' 0 "" "" $'a.csv=name\nfig\napple\n.\nall.csv=name\napple\nfig\nplum\n.\nb.csv=name\nfig.\n' \
    --quiet --header -o all.csv a.csv - b.csv
stream "" 0 "" "$(figures "list.txt, список.txt" all.txt 12 4 4)" "all.txt=$kept."$'\n' -o all.txt list.txt список.txt
# The header is the first line of the first input that has one: an empty input has none.
made=('empty.csv=' 'h1.csv=h1\nx\n' 'h2.csv=h2\ny\n')
stream "" 0 "" "" $'all.csv=h1\nx\ny\n.\nempty.csv=.\nh1.csv=h1\nx\n.\nh2.csv=h2\ny\n.\n' \
    --quiet --header --eol lf -o all.csv empty.csv h1.csv h2.csv
stream "" 1 "" "nembrel-cli: Cannot open file missing.txt: No such file or directory" "" -o all.txt list.txt missing.txt
# A missing folder is the output's to report, by the name given, whatever is read first.
stream "" 1 "" "nembrel-cli: Cannot create file none/all.txt: No such file or directory" "" \
    -o none/all.txt list.txt list.txt
stream 'b\n' 1 "" "nembrel-cli: Cannot create file none/out.txt: No such file or directory" "" \
    -o none/out.txt -
stream '\xff\xfea\0' 1 "" "nembrel-cli: Cannot write list.txt and standard input into one output: list.txt has no byte-order mark, standard input is UTF-16LE" \
    "" -o all.txt list.txt -
# An output that is also an input named in the run, or the output of another, is refused
# before anything is written; the other files are still done.
made=('list_out.txt=q\np\nq\n')
stream "" 1 "" "nembrel-cli: Cannot create file list_out.txt: It is also the input list_out.txt" \
    $'list_out.txt=q\np\nq\n.\nlist_out_out.txt=p\nq\n.\n' --quiet list.txt list_out.txt
made=('list_out.txt=q\np\nq\n')
stream "" 1 "" "nembrel-cli: Cannot create file list_out.txt: It is also the input list_out.txt" \
    $'list_out.txt=q\np\nq\n.\nlist_out_out.txt=p\nq\n.\n' --quiet list_out.txt list.txt
if [ -z "$windows" ]; then  # there "a." is "a" itself
    made=('a=d\nc\n' 'a.=f\ne\n')
    stream "" 1 "" "nembrel-cli: Cannot create file a_out: It is also the output of a" \
        $'a=d\nc\n.\na.=f\ne\n.\na_out=c\nd\n.\n' --quiet a a.
fi
# No FILE with a terminal on standard input (script's pseudo-terminal, where wine gives
# the program a console): the usage error, not a wait for the user to type a list.
typescript=$(script -qec "$(printf '%q ' "${program[@]}") --quiet" /dev/null < /dev/null)
status=$?
[ "$status" = 2 ] || fail "no FILE on a terminal: exit status $status, not 2"
# wine's console hides and shows the cursor around it: its sequences are no words.
[ "$(printf %s "$typescript" | tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g')" = "$no_file" ] ||
    fail "no FILE on a terminal: said $(printf %q "$typescript")"

# Text with NULs, which the shell's cat would drop: binary STATUS STDERR ARGUMENTS... runs
# the program in a fresh folder with the files in made (as stream makes them), standard
# input from the file there that reading names (else none), and checks the exit status,
# standard error word for word, and that the folder holds, the three lists aside, exactly
# the files in holding ("name=printf format"), each byte for byte.
reading=""
holding=()
binary() {
    local status=$1 stderr=$2 entry listed="" expected=""
    shift 2
    row=$((row + 1))
    fresh "row$row"
    for entry in "${made[@]}"; do
        # shellcheck disable=SC2059
        printf "${entry#*=}" > "$dir/${entry%%=*}"
    done
    local what="nembrel-cli $* (row $row)" actual=0
    local input=/dev/null
    [ -z "$reading" ] || input="$dir/$reading"
    (cd "$dir" && "${program[@]}" "$@" < "$input" > "$work/stdout" 2> "$work/stderr") || actual=$?
    [ "$actual" = "$status" ] || fail "$what: exit status $actual, not $status"
    local said
    said=$(sed -E 's/[0-9]+\.[0-9]+ s$/N s/' "$work/stderr")
    [ "$said" = "$stderr" ] || fail "$what: standard error $(printf %q "$said"), not $(printf %q "$stderr")"
    for entry in "${holding[@]}"; do
        # shellcheck disable=SC2059
        cmp -s "$dir/${entry%%=*}" <(printf "${entry#*=}") ||
            fail "$what: ${entry%%=*} holds $(od -c "$dir/${entry%%=*}")"
    done
    for entry in $(cd "$dir" && ls -A); do
        case $entry in list.txt | -list.txt | список.txt) ;; *) listed+="$entry " ;; esac
    done
    expected=$(for entry in "${holding[@]}"; do echo "${entry%%=*}"; done | sort | tr '\n' ' ')
    [ "$listed" = "$expected" ] || fail "$what: left $listed, not $expected"
    made=() holding=() reading=""
    temporary_folder_empty "$what"
}
# Joined inputs are each read as a pass reads one alone. UTF-16 without a mark is found as
# such, so two join into UTF-16 without a mark, and one joins a marked one (whose control
# character the pass must not take for a sign of bytes).
made=('a.txt=b\0\n\0a\0\n\0' 'b.txt=c\0\r\0\n\0a\0')
holding=("${made[@]}" 'all.txt=a\0\n\0b\0\n\0c\0\n\0')
binary 0 "" --quiet -o all.txt a.txt b.txt
made=('a.txt=b\0\n\0' 'b.txt=\xff\xfe\x01\0c\0\n\0')
holding=("${made[@]}" 'all.txt=b\0\n\0\x01\0c\0\n\0')
binary 0 "" --quiet -o all.txt a.txt b.txt
# An output that is an input whose text ends at a NUL is refused, as for one input: the
# rest of the input would be lost. Offsets count a mark.
made=('a.txt=b\na\n\0tail\nxx' 'b.txt=c\n')
holding=("${made[@]}")
binary 1 "nembrel-cli: Cannot create file a.txt: It is the input, whose text ends at a NUL at byte 4; 7 bytes after it would be lost" \
    -o a.txt a.txt b.txt
made=('a.txt=\xff\xfeb\0\n\0\0\0c\0' 'b.txt=\xff\xfec\0\n\0')
holding=("${made[@]}")
binary 1 "nembrel-cli: Cannot create file a.txt: It is the input, whose text ends at a NUL at byte 6; 2 bytes after it would be lost" \
    -o a.txt b.txt a.txt
if [ -z "$windows" ]; then  # there standard input is no file the program can name
    made=('a.txt=b\n\0xy' 'b.txt=c\n')
    holding=("${made[@]}")
    reading=a.txt
    binary 1 "nembrel-cli: Cannot create file a.txt: It is the input, whose text ends at a NUL at byte 2; 2 bytes after it would be lost" \
        -o a.txt b.txt -
fi
# A list the user may not read, read as an ordinary user: root (as in CI) reads any file,
# so there the program runs as nobody, when setpriv is at hand.
ordinary=()
if [ "$(id -u)" != 0 ]; then
    ordinary=("${program[@]}")
elif command -v setpriv > /dev/null; then
    ordinary=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${program[@]}")
fi
if [ -z "$windows" ] && [ ${#ordinary[@]} -gt 0 ]; then
    fresh private
    chmod 755 "$work"
    chmod 000 "$dir/list.txt"
    status=0
    (cd "$dir" && "${ordinary[@]}" --quiet list.txt > "$work/stdout" 2> "$work/stderr") || status=$?
    [ "$status" = 1 ] || fail "a private list: exit status $status, not 1"
    [ "$(cat "$work/stderr")" = "nembrel-cli: Cannot open file list.txt: Permission denied" ] ||
        fail "a private list: standard error $(printf %q "$(cat "$work/stderr")")"
    [ ! -e "$dir/list_out.txt" ] || fail "a private list: list_out.txt written"
fi
# Wrong arguments: nothing is read.
stream "" 2 "" "$conflict" "" --only-repeated --drop-with-original -
stream "" 2 "" "nembrel-cli: invalid value 'cr' for --eol"$'\n'"$try" "" --eol cr -
stream "" 2 "" "nembrel-cli: standard input ('-') named more than once"$'\n'"$try" "" - list.txt -
stream "" 2 "" "nembrel-cli: options '--all-repeated' and '--count' cannot be used together"$'\n'"$try" "" -Dc -
# Lists held against the input, a key field, every occurrence of the repeated lines.
made=('stop.txt=PEAR\nfig\n')
stream 'pear\nFig\napple\nfig\nkiwi\n' 0 'apple\nkiwi\n' "" $'stop.txt=PEAR\nfig\n.\n' -qi --except stop.txt -
made=('keep.txt=pear\nkiwi\nplum\n')
stream 'pear\nFig\napple\nkiwi\n' 0 'kiwi\npear\n' "" $'keep.txt=pear\nkiwi\nplum\n.\n' -q --also-in keep.txt -
stream 'b\n' 1 "" "nembrel-cli: Cannot open file none.txt: No such file or directory" "" --except none.txt -
stream 'id,mail\n1,a@x\n2,"b@x"\n3,A@X\n4\n' 0 'id,mail\n4\n1,a@x\n2,"b@x"\n' "" "" -qi --header -t, -k2 -
stream 'b\na\nb\nc\na\nb\n' 0 'b\na\nb\na\nb\n' "" "" -qD --keep-order -
stream 'b\na\nb\nc\na\nb\n' 0 'c\na\nb\n' "" "" -q --keep-last --keep-order -
# A list larger than the memory, piped: sorted in runs on disk, the same output as from its file.
fresh piped
awk 'BEGIN { for (i = 0; i < 400000; i++) printf "line %d of the list %d\n", (i * 7919) % 100003, i % 7 }' \
    > "$dir/big.txt"
(cd "$dir" && "${program[@]}" --quiet --memory 1M big.txt) || fail "big.txt: exit status $?"
status=0
(cd "$dir" && cat big.txt | "${program[@]}" --quiet --memory 1M - > "$work/stdout") || status=$?
[ "$status" = 0 ] || fail "big.txt piped: exit status $status"
cmp -s "$work/stdout" "$dir/big_out.txt" || fail "big.txt piped: not the output of the file"
temporary_folder_empty "big.txt piped"

# -T names the folder of the runs on disk and of standard input's copy: the same output,
# and nothing left there or in the temporary folder. A folder that is missing, or a file
# standing where it must be, fails each file before its list is read (a pipe whose writer
# never writes is not waited on), naming the folder; exit status 1.
mkdir "$dir/runs"
status=0
(cd "$dir" && "${program[@]}" --quiet -T runs --memory 1M -o big_t.txt big.txt) || status=$?
[ "$status" = 0 ] || fail "-T runs: exit status $status"
cmp -s "$dir/big_t.txt" "$dir/big_out.txt" || fail "-T runs: not the output without it"
status=0
(cd "$dir" && cat big.txt | "${program[@]}" -qS1M -Truns > "$work/stdout") || status=$?
[ "$status" = 0 ] || fail "-T runs, piped: exit status $status"
cmp -s "$work/stdout" "$dir/big_out.txt" || fail "-T runs, piped: not the output of the file"
[ -z "$(ls -A "$dir/runs")" ] || fail "-T runs: left $(ls -A "$dir/runs")"
temporary_folder_empty "-T runs"
printf 'x\n' > "$dir/file"
mkfifo "$dir/silent"
for folder in none file; do
    reason="No such file or directory"
    [ "$folder" = file ] && reason="Not a directory"
    full="$dir/$folder"
    [ -z "$windows" ] || full=$(winepath -w "$full" 2> /dev/null | tr -d '\r')
    for input in big.txt -; do
        rm -f "$dir/"*_t.txt
        status=0
        exec 4<> "$dir/silent"  # a writer that never writes
        (cd "$dir" && exec timeout 20 "${program[@]}" -q -T "$folder" -o big_t.txt "$input" \
            < silent > "$work/stdout" 2> "$work/stderr") || status=$?
        exec 4>&-
        what="-T $folder with $input"
        [ "$status" = 1 ] || fail "$what: exit status $status, not 1"
        said=$(tr -d '\r' < "$work/stderr")
        if [ -z "$windows" ]; then
            [ "$said" = "nembrel-cli: Cannot create file $full/.nembrel run: $reason" ] ||
                fail "$what: said $(printf %q "$said")"
        else  # the system's own words for the reason
            [[ $said == "nembrel-cli: Cannot create file $full\\.nembrel run: "?* ]] ||
                fail "$what: said $(printf %q "$said")"
        fi
        [ ! -e "$dir/big_t.txt" ] || fail "$what: wrote big_t.txt"
    done
done
if [ -z "$windows" ]; then
    # Standard input's copy is made in the folder named: seen open there while the pipe
    # is read.
    (cd "$dir" && exec "${program[@]}" -q -T runs -o piped_t.txt < silent 2> "$work/stderr") &
    pid=$!
    exec 4> "$dir/silent"
    printf 'b\na\n' >&4
    copying=""
    for ((i = 0; i < 500; i++)); do
        for fd in /proc/"$pid"/fd/*; do
            [[ $(readlink "$fd" 2> /dev/null) == "$dir/runs/"* ]] && copying=yes
        done
        [ -z "$copying" ] || break
        sleep 0.01
    done
    exec 4>&-
    status=0
    wait "$pid" || status=$?
    [ -n "$copying" ] || fail "-T runs: standard input not copied there"
    [ "$status" = 0 ] || fail "-T runs, standard input: exit status $status"
    [ "$(cat "$dir/piped_t.txt")" = $'a\nb' ] || fail "-T runs, standard input: wrote $(cat "$dir/piped_t.txt")"
    [ -z "$(ls -A "$dir/runs")" ] || fail "-T runs: left $(ls -A "$dir/runs")"
fi

# A stop in the middle of a pass: a list large enough that the pass, sent through sorted
# runs on disk by a small budget, is still running when it is stopped. Nothing of the pass
# is left then, and the earlier output is as it was.
fresh stop
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "line %d of the list %d\n", (i * 7919) % 1000003, i % 7 }' \
    > "$dir/big.txt"
stopped_as_expected() {  # WHAT STATUS EXPECTED
    [ "$2" = "$3" ] || fail "$1: exit status $2, not $3"
    local left
    left=$(cd "$dir" && ls -A | tr '\n' ' ')
    [ "$left" = "-list.txt big.txt big_out.txt list.txt список.txt " ] || fail "$1 left $left"
    [ "$(cat "$dir/big_out.txt")" = $'earlier\r' ] || fail "$1 changed the earlier output"
}

if [ -n "$windows" ]; then
    # Ctrl+C typed on the console, once the bar shows the pass under way. wine makes
    # script's pseudo-terminal the program's console.
    printf 'earlier\r\n' > "$dir/big_out.txt"
    mkfifo "$work/keys"
    (cd "$dir" && exec script -qefc "$(printf '%q ' "${program[@]}") --memory 4M big.txt" \
        "$work/typescript" < "$work/keys" > /dev/null) &
    pid=$!
    exec 3> "$work/keys"
    until grep -aq '[1-9]%' "$work/typescript" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || break
    done
    printf '\003' >&3
    status=0
    wait "$pid" || status=$?
    exec 3>&-
    stopped_as_expected "Ctrl+C" "$status" 130
    # The output printed on the same terminal: no bar runs into its lines.
typescript=$(cd "$dir" && script -qec "$(printf '%q ' "${program[@]}") -o - list.txt" /dev/null) ||
    fail "output on a terminal: exit status $?"
[[ $typescript != *%* ]] || fail "output on a terminal: a bar in $(printf %q "$typescript")"

[ "$failures" = 0 ] && echo "nembrel_cli_e2e: $row argument cases, a piped list on disk and Ctrl+C as expected"
    exit $((failures != 0))
fi

# SIGINT and SIGTERM once the pass has read half the list.
size=$(stat -c %s "$dir/big.txt")
for signal in INT TERM; do
    printf 'earlier\r\n' > "$dir/big_out.txt"
    (cd "$dir" && exec "${program[@]}" --quiet --memory 4M big.txt 2> "$work/stderr") &
    pid=$!
    read=0
    while kill -0 "$pid" 2>/dev/null; do
        read=$(sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null || echo 0)
        [ "${read:-0}" -ge $((size / 2)) ] && break
    done
    kill "-$signal" "$pid" 2>/dev/null || fail "SIG$signal: the pass had ended before the signal"
    status=0
    wait "$pid" || status=$?
    expected=130
    [ "$signal" = TERM ] && expected=143
    stopped_as_expected "SIG$signal" "$status" "$expected"
    [ ! -s "$work/stderr" ] || fail "SIG$signal: said $(cat "$work/stderr")"
done

# SIGINT while standard input is read from a pipe whose writer is silent, once what came is
# in the spill: exit 130, nothing written and nothing left in the temporary folder.
mkfifo "$work/pipe"
(exec "${program[@]}" --quiet - < "$work/pipe" > "$work/stdout" 2> "$work/stderr") &
pid=$!
exec 3> "$work/pipe"
printf 'b\na\n' >&3
spilled=0
until [ "$spilled" -ge 4 ] || ! kill -0 "$pid" 2>/dev/null; do
    for fd in /proc/"$pid"/fd/*; do
        [[ $(readlink "$fd" 2>/dev/null) == "$TMPDIR"/* ]] && spilled=$(stat -L -c %s "$fd" 2>/dev/null || echo 0)
    done
done
kill -INT "$pid" 2>/dev/null || fail "SIGINT on a pipe: the program had ended"
status=0
wait "$pid" || status=$?
exec 3>&-
[ "$status" = 130 ] || fail "SIGINT on a pipe: exit status $status, not 130"
[ ! -s "$work/stdout" ] || fail "SIGINT on a pipe: wrote $(cat "$work/stdout")"
[ ! -s "$work/stderr" ] || fail "SIGINT on a pipe: said $(cat "$work/stderr")"
temporary_folder_empty "SIGINT on a pipe"

# Closed standard streams (<&-, >&-): one a pass must use fails before anything is
# written, and no file of the program's own takes its place (to be read as the input, or
# to get the output); a closed standard error leaves the rest as it was.
no_input="nembrel-cli: Cannot read file standard input: Bad file descriptor"
no_output="nembrel-cli: Cannot write file standard output: Bad file descriptor"
made=('keep.txt=keep\nme\n')
closing=0
stream "<" 1 "" "$no_input" $'keep.txt=keep\nme\n.\n' --keep-order -o keep.txt -
closing=0
stream "<" 1 "" "$no_input" "" -o all.txt list.txt -
closing=1
stream 'b\na\n' 1 "" "$no_output" "" -
closing=1
stream "" 1 "" "$no_output" "" -o - list.txt список.txt
closing=1
stream "" 1 "" "$no_output" "" -o - list.txt
closing=1
stream "" 1 "" "$no_output" "" --help
closing=2
stream 'b\na\n' 0 'a\nb\n' "" "" -
closing=2
stream 'b\na\n' 0 "" "" $'out.txt=a\nb\n.\n' -o out.txt -
closing=2
stream "" 1 "" "" "list_out.txt=$kept."$'\n' missing.txt list.txt
closing="0 1 2"
stream "<" 0 "" "" "list_out.txt=$kept."$'\n' list.txt

# --help and --version on a full disk: said, with the reason.
for option in --help --version; do
    status=0
    "${program[@]}" "$option" > /dev/full 2> "$work/stderr" || status=$?
    [ "$status" = 1 ] || fail "$option > /dev/full: exit status $status, not 1"
    [ "$(cat "$work/stderr")" = "nembrel-cli: Cannot write file standard output: No space left on device" ] ||
        fail "$option > /dev/full: said $(printf %q "$(cat "$work/stderr")")"
done

# Inputs joined into one output give it the most private of their modes: the permission
# bits common to all of them (a pipe on standard input has none to give), less the umask.
fresh modes
saved_umask=$(umask)
umask 022
for modes in "600 640 600 all" "604 640 600 all" "755 755 755 all" "600 - 600 piped"; do
    read -r first second expected how <<< "$modes"
    rm -f "$dir/all.txt"
    chmod "$first" "$dir/list.txt"
    status=0
    if [ "$how" = piped ]; then
        printf 'b\n' | (cd "$dir" && "${program[@]}" --quiet -o all.txt list.txt -) || status=$?
    else
        chmod "$second" "$dir/список.txt"
        (cd "$dir" && "${program[@]}" --quiet -o all.txt list.txt список.txt) || status=$?
    fi
    [ "$status" = 0 ] || fail "inputs $first and $second joined: exit status $status"
    actual=$(stat -c %a "$dir/all.txt")
    [ "$actual" = "$expected" ] || fail "inputs $first and $second joined: output $actual, not $expected"
done
umask "$saved_umask"

# A name with control characters is shown with them escaped, so that each message stays
# one line and nothing in a name reaches the terminal as a command; other names as they are.
fresh names
cp "$dir/list.txt" "$dir/"$'n\nm.txt'
status=0
(cd "$dir" && "${program[@]}" $'a\tb\e[31m\x7f\xc2\x85\r.txt' $'n\nm.txt' > "$work/stdout" 2> "$work/stderr") ||
    status=$?
[ "$status" = 1 ] || fail "names with control characters: exit status $status, not 1"
said=$(sed -E 's/[0-9]+\.[0-9]+ s$/N s/' "$work/stderr")
expected='nembrel-cli: Cannot open file a\tb\e[31m\x7F\xC2\x85\r.txt: No such file or directory
nembrel-cli: n\nm.txt -> n\nm_out.txt: 6 lines read, 4 distinct, 4 written, N s'
[ "$said" = "$expected" ] || fail "names with control characters: said $(printf %q "$said")"
[ -f "$dir/"$'n\nm_out.txt' ] || fail "names with control characters: no output"
status=0
"${program[@]}" $'--si\nze' list.txt 2> "$work/stderr" || status=$?
[ "$status" = 2 ] || fail "an option with a line break: exit status $status, not 2"
[ "$(cat "$work/stderr")" = "nembrel-cli: unknown option '--si\\nze'"$'\n'"$try" ] ||
    fail "an option with a line break: said $(printf %q "$(cat "$work/stderr")")"

# -o naming a stream of the process (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N)
# writes there, as -o - writes standard output; any other path in /dev is refused, never
# replaced. Run as root in a private mount namespace over whose /dev a tmpfs of the test's
# own holds the nodes and links the cases need, so that a program that replaced an entry
# there harms nothing else; skipped where such a namespace cannot be made.
dev_cases=()
# dev_case STATUS STDERR FILE ARGUMENTS: ARGUMENTS is a line for the shell, redirections
# too; the program must exit with STATUS, say STDERR, leave FILE (when named) holding the
# output of list.txt, and /dev as it was.
dev_case() {
    dev_cases+=("$1" "$2" "$3" "$4")
}
dev_case 0 "" out.txt "--quiet -o /dev/stdout list.txt > out.txt"
dev_case 0 "$(figures list.txt "standard output" 6 4 4)" out.txt "-o /dev/stdout list.txt > out.txt"
dev_case 0 "" err.txt "--quiet -o /dev/stderr list.txt 2> err.txt"
dev_case 0 "" fd.txt "--quiet -o /dev/fd/3 list.txt 3> fd.txt"
dev_case 0 "" fd.txt "--quiet -o /proc/self/fd/3 list.txt 3> fd.txt"
dev_case 0 "" out.txt "--quiet -o /dev/../dev/stdout - < list.txt > out.txt"
dev_case 1 "$no_output" "" "--quiet -o /dev/stdout list.txt >&-"
dev_case 1 "nembrel-cli: Cannot write file /dev/fd/9: Bad file descriptor" "" "--quiet -o /dev/fd/9 list.txt 9>&-"
dev_case 1 "nembrel-cli: Cannot create file /dev/new.txt: It is not a regular file" "" "--quiet -o /dev/new.txt list.txt"
dev_case 1 "nembrel-cli: Cannot create file /dev/null: It is not a regular file" "" "--quiet -o /dev/null list.txt"
# Through a link of the user's own: so leads to /dev/stdout, dn to a new name in /dev.
dev_case 0 "" out.txt "--quiet -o so list.txt > out.txt"
dev_case 1 "nembrel-cli: Cannot create file dn: It is not a regular file" "" "--quiet -o dn list.txt"
# The inside of the namespace: /dev made, then each case in its folder, its exit status
# and what it changed in /dev written beside it.
private_dev='
cases=$1
shift
make_dev() {
    mount -t tmpfs nembrel-e2e /dev &&
        mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/urandom c 1 9 &&
        ln -s /proc/self/fd /dev/fd && ln -s /proc/self/fd/0 /dev/stdin &&
        ln -s /proc/self/fd/1 /dev/stdout && ln -s /proc/self/fd/2 /dev/stderr
}
listing() { find /dev -printf "%y %p %l\n" | sort; }
make_dev || exit 77
before=$(listing)
for folder in "$cases"/*/; do
    status=0
    (cd "$folder" && eval "exec \"\$@\" $(cat arguments)") 2> "$folder/said" < /dev/null || status=$?
    echo "$status" > "$folder/status"
    after=$(listing)
    if [ "$after" != "$before" ]; then
        echo "$after" > "$folder/dev"
        umount /dev && make_dev || exit 1
    fi
done
'
if unshare -m true 2> /dev/null; then
    mkdir "$work/dev"
    for ((i = 0; i < ${#dev_cases[@]}; i += 4)); do
        fresh "dev/$i"
        printf %s "${dev_cases[i + 3]}" > "$dir/arguments"
        ln -s /dev/stdout "$dir/so" && ln -s /dev/new.txt "$dir/dn"
    done
    status=0
    unshare -m bash -c "$private_dev" private-dev "$work/dev" "${program[@]}" || status=$?
    if [ "$status" = 77 ]; then
        echo "nembrel_cli_e2e: no tmpfs over /dev here; -o naming a stream not tried"
    elif [ "$status" != 0 ]; then
        fail "-o naming a stream: the private /dev failed ($status)"
    fi
    for ((i = 0; i < ${#dev_cases[@]}; i += 4)); do
        [ "$status" = 0 ] || break
        dir="$work/dev/$i"
        what="nembrel-cli ${dev_cases[i + 3]}"
        actual=$(cat "$dir/status")
        [ "$actual" = "${dev_cases[i]}" ] || fail "$what: exit status $actual, not ${dev_cases[i]}"
        said=$(sed -E 's/[0-9]+\.[0-9]+ s$/N s/' "$dir/said")
        [ "$said" = "${dev_cases[i + 1]}" ] || fail "$what: standard error $(printf %q "$said")"
        file=${dev_cases[i + 2]}
        if [ -n "$file" ]; then
            [ "$(cat "$dir/$file"; echo .)" = "$kept." ] || fail "$what: $file holds $(od -c "$dir/$file")"
        fi
        [ ! -e "$dir/dev" ] || fail "$what: changed /dev to $(cat "$dir/dev")"
    done
else
    echo "nembrel_cli_e2e: unshare -m not allowed here; -o naming a stream not tried"
fi

# A stop while a reader holds standard output up (a FIFO opened but never read): the
# program ends at once, 130 or 143, saying nothing; the reader keeps what it got.
fresh stalled
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "line %d of the held list\n", i }' > "$dir/held.txt"
mkfifo "$work/held"
for signal in INT TERM; do
    exec 4<> "$work/held"  # the test's own end, never read
    (cd "$dir" && exec "${program[@]}" --quiet -o - held.txt > "$work/held" 2> "$work/stderr" 4<&-) &
    pid=$!
    # Under way once its output, read back from the temporary folder, is open and unlinked.
    copying=""
    until [ -n "$copying" ] || ! kill -0 "$pid" 2> /dev/null; do
        for fd in /proc/"$pid"/fd/*; do
            [[ $(readlink "$fd" 2> /dev/null) == "$TMPDIR"/*.output\ \(deleted\) ]] && copying=yes
        done
    done
    sleep 0.2  # a pipe's worth written, the rest held up
    start=$(date +%s%N)
    kill "-$signal" "$pid" 2> /dev/null || fail "SIG$signal with output held up: the program had ended"
    for ((i = 0; i < 300; i++)); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.01
    done
    elapsed=$((($(date +%s%N) - start) / 1000000))
    exec 4<&-  # no reader left: a write still waiting ends
    status=0
    wait "$pid" || status=$?
    expected=130
    [ "$signal" = TERM ] && expected=143
    [ "$elapsed" -lt 500 ] || fail "SIG$signal with output held up: ended after $elapsed ms"
    [ "$status" = "$expected" ] || fail "SIG$signal with output held up: exit status $status, not $expected"
    [ ! -s "$work/stderr" ] || fail "SIG$signal with output held up: said $(cat "$work/stderr")"
    temporary_folder_empty "SIG$signal with output held up"
done

# A NUL ends the text: where, and what is left unread, is said even under --quiet; an
# output over its own input so cut short is refused; an unmarked UTF-16 list is read as
# such and written back in it.
fresh nul
printf 'alpha\nbeta\0gamma\ndelta\n' > "$dir/f.txt"
cp "$dir/f.txt" "$work/f.orig"
status=0
(cd "$dir" && "${program[@]}" --quiet --keep-order --eol lf f.txt 2> "$work/stderr") || status=$?
[ "$status" = 0 ] || fail "a NUL in the text: exit status $status, not 0"
[ "$(cat "$work/stderr")" = "nembrel-cli: f.txt: the text ends at a NUL at byte 10; 12 bytes after it are not read" ] ||
    fail "a NUL in the text: said $(printf %q "$(cat "$work/stderr")")"
cmp -s "$dir/f_out.txt" <(printf 'alpha\nbeta\n') || fail "a NUL in the text: wrote $(od -c "$dir/f_out.txt")"
status=0
(cd "$dir" && "${program[@]}" --quiet --keep-order -o f.txt f.txt 2> "$work/stderr") || status=$?
[ "$status" = 1 ] || fail "a NUL in a text replaced in place: exit status $status, not 1"
[ "$(cat "$work/stderr")" = "nembrel-cli: Cannot create file f.txt: It is the input, whose text ends at a NUL at byte 10; 12 bytes after it would be lost" ] ||
    fail "a NUL in a text replaced in place: said $(printf %q "$(cat "$work/stderr")")"
cmp -s "$dir/f.txt" "$work/f.orig" || fail "a NUL in a text replaced in place: the input changed"
printf 'p\0e\0a\0r\0\n\0a\0p\0p\0l\0e\0\n\0p\0e\0a\0r\0\n\0' > "$dir/u.txt"
status=0
(cd "$dir" && "${program[@]}" --quiet --eol lf u.txt 2> "$work/stderr") || status=$?
[ "$status" = 0 ] && [ ! -s "$work/stderr" ] || fail "unmarked UTF-16: exit status $status, said $(cat "$work/stderr")"
cmp -s "$dir/u_out.txt" <(printf 'a\0p\0p\0l\0e\0\n\0p\0e\0a\0r\0\n\0') ||
    fail "unmarked UTF-16: wrote $(od -c "$dir/u_out.txt")"
if [ -z "$windows" ]; then
    # A device on standard input is copied only up to where its text ends.
    status=0
    timeout 20 "${program[@]}" --quiet - < /dev/zero > "$work/stdout" 2> "$work/stderr" || status=$?
    [ "$status" = 0 ] || fail "/dev/zero on standard input: exit status $status, not 0"
    [ "$(cat "$work/stderr")" = "nembrel-cli: standard input: the text ends at a NUL at byte 0; what follows it is not read" ] ||
        fail "/dev/zero on standard input: said $(printf %q "$(cat "$work/stderr")")"
    [ ! -s "$work/stdout" ] || fail "/dev/zero on standard input: wrote $(od -c "$work/stdout" | head -3)"
    temporary_folder_empty "/dev/zero on standard input"
    # A locale the collation does not know is said once, --quiet or not; C is not.
    status=0
    (cd "$dir" && LC_ALL=xx_YY.UTF-8 "${program[@]}" --quiet --eol lf f_out.txt 2> "$work/stderr") || status=$?
    [ "$status" = 0 ] || fail "an unknown locale: exit status $status, not 0"
    [ "$(cat "$work/stderr")" = "nembrel-cli: the locale xx_YY.UTF-8 has no collation here: lines are sorted by the root collation" ] ||
        fail "an unknown locale: said $(printf %q "$(cat "$work/stderr")")"
    (cd "$dir" && LC_ALL=C "${program[@]}" --quiet --eol lf f_out.txt 2> "$work/stderr")
    [ ! -s "$work/stderr" ] || fail "the C locale: said $(cat "$work/stderr")"
fi

# On a terminal (script's pseudo-terminal, which ends lines in CR LF): the bar from 0 % to
# 100 %, wiped before the line of figures.
fresh terminal
typescript=$(cd "$dir" && script -qec "$(printf '%q ' "${program[@]}") list.txt" /dev/null) ||
    fail "on a terminal: exit status $?"
typescript=$(printf %s "$typescript" | tr '\r' '|' | sed -E 's/[0-9]+\.[0-9]+ s/N s/')
[[ $typescript =~ ^\|\ \ 0%\ \[\.+\]\ +0\ B\ /\ 31\ B\ +--\ B/s\ +--:--\ left ]] ||
    fail "on a terminal: no bar at 0 % in $typescript"
[[ $typescript =~ \|100%\ \[#+\]\ +31\ B\ /\ 31\ B ]] || fail "on a terminal: no full bar in $typescript"
[[ $typescript =~ \|\ +\|nembrel-cli:\ list.txt\ -\>\ list_out.txt:\ 6\ lines\ read,\ 4\ distinct,\ 4\ written,\ N\ s\|$ ]] ||
    fail "on a terminal: the bar not wiped before the figures in $typescript"

# The output printed on the same terminal: no bar runs into its lines.
typescript=$(cd "$dir" && script -qec "$(printf '%q ' "${program[@]}") -o - list.txt" /dev/null) ||
    fail "output on a terminal: exit status $?"
[[ $typescript != *%* ]] || fail "output on a terminal: a bar in $(printf %q "$typescript")"

[ "$failures" = 0 ] &&
    echo "nembrel_cli_e2e: $row argument cases, a piped list on disk, the streams, five stops and the terminal bar as expected"
exit $((failures != 0))
