#!/usr/bin/env bash
# ParseLrc against a Python regex parser of the same lyric, both orders, in one run.
#   bench/lrc_parse.sh [BENCH_DIR]     (default: build/bench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bench}/bench_lrc
[ -x "$bench" ] || { echo "no bench_lrc in ${1:-build/bench}: build it first" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Best of five repetitions: a busy machine only ever slows a run down.
"$bench" --benchmark_filter=ParseLrc --benchmark_repetitions=5 --benchmark_min_time=0.2 \
  --benchmark_format=json >"$out"
python3 "$here/lrc_regex.py" "$out"
