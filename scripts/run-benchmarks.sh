#!/usr/bin/env bash
# Runs every benchmark program of a build (bench_*) and prints their ratio lines.
set -euo pipefail
bin=${1:-build/bin}
found=0
for b in "$bin"/bench_*; do
    [[ -x "$b" ]] || continue
    found=1
    echo "== $(basename "$b")"
    "$b"
done
[[ $found -eq 1 ]] || echo "no benchmarks built"
