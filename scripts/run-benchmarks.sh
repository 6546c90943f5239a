#!/usr/bin/env bash
# scripts/run-benchmarks.sh [--short] [BIN-FOLDER | BENCH-PROGRAM...]
#
# Runs every benchmark program of a build (BIN-FOLDER/bench_*, build/bin by default),
# or the programs named, and prints their output with its ratio lines. --short runs
# them in their short mode (SA_BENCH_SHORT, bench/benchcommon/BenchScale.h): a small
# size and one round, with the same checks, as CI does. Exits 1 when a benchmark
# stops with an error or prints no "ratio" line, or when there is none to run.
set -uo pipefail
if [[ ${1:-} == --short ]]; then
    export SA_BENCH_SHORT=1
    shift
fi
programs=()
if [[ $# -eq 0 || ( $# -eq 1 && -d $1 ) ]]; then
    for b in "${1:-build/bin}"/bench_*; do
        [[ -x $b && -f $b ]] && programs+=("$b")
    done
else
    programs=("$@")
fi
if [[ ${#programs[@]} -eq 0 ]]; then
    echo "no benchmarks built"
    exit 1
fi
failed=0
for b in "${programs[@]}"; do
    name=$(basename "$b")
    echo "== $name"
    output=$(mktemp)
    "$b" 2>&1 | tee "$output"
    status=${PIPESTATUS[0]}
    if [[ $status -ne 0 ]]; then
        echo "$name FAILED: exit $status"
        failed=1
    elif ! grep -q '^ratio ' "$output"; then
        echo "$name FAILED: no ratio line"
        failed=1
    fi
    rm -f "$output"
done
exit $failed
