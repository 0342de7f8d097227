#!/usr/bin/env bash
# Runs the text loop of script_loop.quill with vquill and the same loop in Lua 5.4,
# checks both print the same line and reports the times and their ratio; then the
# loop again with tracing on, the trace written to a file, against the loop without.
#   bench/script_loop.sh [BIN_DIR]     (default: build/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bin}
vquill=$bin/vquill
lua=$(command -v lua5.4 || true)
[ -x "$vquill" ] || { echo "no vquill in $bin: build it first" >&2; exit 1; }
[ -n "$lua" ] || { echo "lua5.4 is not installed" >&2; exit 1; }

page=$here/script_loop_page.html
expect="100000 sixties The Beatles - Yesterday"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of three runs, in seconds of CPU time (user + system), which a busy
# machine disturbs less than the wall clock. Standard error, where vquill writes
# its trace, goes to $errors.
errors=/dev/null
best() {
  local out best_t="" tmp
  tmp=$(mktemp -d)
  for _ in 1 2 3; do
    local TIMEFORMAT='%3U %3S'
    { time "$@" >"$tmp/out" 2>"$errors"; } 2>"$tmp/time"
    out=$(cat "$tmp/out")
    local t
    t=$(awk '{ print $1 + $2 }' "$tmp/time")
    if [ -z "$best_t" ] || (( $(echo "$t < $best_t" | bc -l) )); then best_t=$t; fi
  done
  rm -rf "$tmp"
  if [ "$out" != "$expect" ]; then
    echo "wrong output from $1: \"${out:0:120}\" (expected \"$expect\")" >&2
    exit 1
  fi
  echo "$best_t"
}

t_quill=$(best "$vquill" --var "page=$(cat "$page")" "$here/script_loop.quill" loop)
t_lua=$(best "$lua" "$here/script_loop.lua" "$page")
printf 'vquill  %.3f s CPU\nlua5.4  %.3f s CPU\nratio   %.2fx (target: at most 1.0x)\n' \
  "$t_quill" "$t_lua" "$(echo "$t_quill / $t_lua" | bc -l)"

# The same loop traced: every line it runs and every value it changes.
sed 's/^baseoption Debug=No$/baseoption Debug=Yes/' "$here/script_loop.quill" >"$work/traced.quill"
grep -q '^baseoption Debug=Yes$' "$work/traced.quill" || { echo "no Debug line to turn on" >&2; exit 1; }
errors=$work/trace.log
t_traced=$(best "$vquill" --var "page=$(cat "$page")" "$work/traced.quill" loop)
trace_mb=$(echo "$(stat -c %s "$errors") / 1048576" | bc -l)
printf 'traced  %.3f s CPU, %.0f MiB of trace into a file\nratio   %.2fx of untraced (target: within 3x)\n' \
  "$t_traced" "$trace_mb" "$(echo "$t_traced / $t_quill" | bc -l)"
