#!/usr/bin/env bash
# Runs the text loop of script_loop.quill with vquill and the same loop in Lua 5.4,
# checks both print the same line and reports the times and their ratio.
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

# Best of three runs, in seconds of CPU time (user + system), which a busy
# machine disturbs less than the wall clock.
best() {
  local out best_t="" tmp
  tmp=$(mktemp -d)
  for _ in 1 2 3; do
    local TIMEFORMAT='%3U %3S'
    { time "$@" >"$tmp/out" 2>/dev/null; } 2>"$tmp/time"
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
printf 'vquill  %.3f s CPU\nlua5.4  %.3f s CPU\nratio   %.2fx (target: within 5x)\n' \
  "$t_quill" "$t_lua" "$(echo "$t_quill / $t_lua" | bc -l)"
