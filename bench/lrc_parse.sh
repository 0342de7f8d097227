#!/usr/bin/env bash
# ParseLrc against a Python regex parser of the same lyric, both orders, in one run.
# Several bench folders (a build before a change and one after, say) are timed in turns.
#   bench/lrc_parse.sh [BENCH_DIR...]     (default: build/bench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- "$here/../build/bench"
for dir in "$@"; do
  [ -x "$dir/bench_lrc" ] || { echo "no bench_lrc in $dir: build it first" >&2; exit 1; }
done
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for dir in "$@"; do
  [ $# -eq 1 ] || echo "== $dir"
  # Best of five repetitions: a busy machine only ever slows a run down.
  "$dir/bench_lrc" --benchmark_filter=ParseLrc --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --benchmark_format=json >"$out"
  python3 "$here/lrc_regex.py" "$out"
done
