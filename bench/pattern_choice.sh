#!/usr/bin/env bash
# How often --pattern auto keeps the pattern whose model wins, and what auto
# costs against one pattern: 50 rising and 50 falling generated series.
#   bench/pattern_choice.sh [BUILD]      (BUILD defaults to build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
quelfit="$top/${1:-build}/fitter/quelfit"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$top/bench/make_series.py" rise 50 rise
python3 "$top/bench/make_series.py" fall 50 fall
for kind in rise fall; do
    for pattern in auto line hole; do
        "$quelfit" --batch --quiet --jobs 1 --pattern "$pattern" --out "out-$kind-$pattern" \
            --summary "$kind-$pattern.csv" "$kind" >/dev/null || true
    done
    # pattern and winner of each auto row, counted
    echo "$kind, auto kept (pattern, winner):"
    tail -n +2 "$kind-auto.csv" | cut -d, -f4,6 | sort | uniq -c
    for pattern in line hole; do
        echo "$kind, $pattern alone (winner):"
        tail -n +2 "$kind-$pattern.csv" | cut -d, -f6 | sort | uniq -c
    done
done
if command -v hyperfine >/dev/null; then
    hyperfine --warmup 1 --runs 5 -N \
        "$quelfit --batch --quiet --jobs 1 --pattern auto --out o1 rise" \
        "$quelfit --batch --quiet --jobs 1 --pattern hole --out o2 rise" \
        "$quelfit --batch --quiet --jobs 1 --pattern auto --out o3 fall" \
        "$quelfit --batch --quiet --jobs 1 --pattern line --out o4 fall"
fi
