#!/bin/sh
# fuzz/run-fuzzers.sh [-t SECONDS] [-j PARALLEL] [-b FUZZ-BUILD] [NAME...]
#
# Runs fuzzers of `make fuzz` (build-fuzz/fuzz/fuzz_NAME; every one when no NAME is
# given), each for SECONDS (300) on a copy of its seeds (fuzz/corpus/NAME), at most
# PARALLEL (3) at once, with the bounds that make a fault a finding: an input may take
# at most 10 s (-timeout: a hang) and 2 GB (-rss_limit_mb, also the largest single
# allocation: a memory blow-up); AddressSanitizer and UndefinedBehaviorSanitizer stop at
# their first report, leaks are reported. Each run works in its own folder under
# $TMPDIR (else /tmp): its log, its grown corpus and its findings (crash-*, leak-*,
# timeout-*, oom-*), which are listed at the end. Exits 1 when any fuzzer found
# something or did not run.
set -u

seconds=300
parallel=3
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build-fuzz"
while getopts t:j:b: option; do
    case $option in
        t) seconds=$OPTARG ;;
        j) parallel=$OPTARG ;;
        b) build=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(cd "$build" && pwd) || exit 2
if [ $# -eq 0 ]; then
    set --
    for program in "$build"/fuzz/fuzz_*; do
        name=${program##*/fuzz_}
        [ "$name" = seeds ] || set -- "$@" "$name"
    done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sa-fuzzers-XXXXXX") || exit 2
echo "fuzzers: $*, $seconds s each, $parallel at once; work folder $work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$here/../scripts/lsan.supp:print_suppressions=0"
export seconds build here work

for name in "$@"; do echo "$name"; done | xargs -P "$parallel" -I NAME sh -c '
    name=NAME
    mkdir -p "$work/$name/corpus"
    cp -r "$here/corpus/$name/." "$work/$name/corpus/"
    cd "$work/$name" || exit 1
    # libzip has no frame pointers: the stack of what it allocates ends in it, and a
    # leak inside it (scripts/lsan.supp) cannot be told by the call that made it. The
    # backup archives take fuzz/respaldo-lsan.supp instead (walking stacks the slow way
    # makes the key derivation of an encrypted archive take longer than its bound).
    [ "$name" = respaldo ] &&
        export LSAN_OPTIONS="suppressions=$here/respaldo-lsan.supp:print_suppressions=0"
    started=$(date +%s)
    "$build/fuzz/fuzz_$name" corpus -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 >log 2>&1
    echo "$?" >status
    echo "fuzz_$name: exit $(cat status) after $(( $(date +%s) - started )) s, $(grep -o "cov: [0-9]*" log | tail -1)"
'

failed=0
for name in "$@"; do
    findings=$(ls "$work/$name" 2>/dev/null | grep -E "^(crash|leak|timeout|oom)-")
    if [ "$(cat "$work/$name/status" 2>/dev/null)" != 0 ] || [ -n "$findings" ]; then
        failed=1
        echo "fuzz_$name FOUND SOMETHING (log: $work/$name/log): $findings"
    fi
done
[ $failed = 0 ] && echo "no findings"
exit $failed
