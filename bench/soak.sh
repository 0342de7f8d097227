#!/usr/bin/env bash
# A long session in one process (velo-soak): 10,000 song changes over four lyric
# folders and a pack of 100,000 entries, then 1,000 automatic online searches against
# the lyric-service simulator answering well, slowly, wrongly or not at all. Prints the
# resident memory after 1,000 and 10,000 changes, the time per change, the searches'
# outcomes and the longest search. Fails when the memory grows more than 5% from 1,000
# to 10,000 changes, a change shows the wrong lyric, a search outlasts its bound, or
# LeakSanitizer finds a leak when the sanitizer build runs the same program. That run
# makes a tenth of the changes and searches over the same pack: what leaks in a change
# leaks in any number of them, and the sanitizer build is many times slower.
#   bench/soak.sh [--quick] [BIN_DIR [ASAN_BIN_DIR]]   (default: build/bin, build-asan/bin)
# --quick: 200 changes, a pack of 10,000, 16 searches; the sanitizer build is run only
# when ASAN_BIN_DIR is given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quick=0
if [ "${1:-}" = --quick ]; then quick=1; shift; fi
bin=$(cd "${1:-$here/../build/bin}" && pwd)
asan=${2:-}
if [ -z "$asan" ] && [ "$quick" -eq 0 ]; then asan=$here/../build-asan/bin; fi

sizes=(--changes 10000 --searches 1000 --pack-entries 100000)
asan_sizes=(--changes 1000 --searches 100 --pack-entries 100000)
limit=7200
if [ "$quick" -eq 1 ]; then
  sizes=(--changes 200 --searches 16 --pack-entries 10000)
  asan_sizes=("${sizes[@]}")
  limit=300
fi

soak() { # bin_dir sizes...
  local driver=$1/../bench/velo-soak
  [ -x "$driver" ] || { echo "no velo-soak beside $1: build the target velo-soak" >&2; return 1; }
  # A hang is a failure too, not a run that never ends.
  timeout "$limit" "$driver" "$@"
}

echo "== $bin"
rc=0
soak "$bin" "${sizes[@]}" || rc=1
if [ -n "$asan" ]; then
  if [ -x "$asan/../bench/velo-soak" ]; then
    asan=$(cd "$asan" && pwd)
    echo "== $asan (LeakSanitizer)"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      soak "$asan" "${asan_sizes[@]}" || rc=1
  else
    echo "no sanitizer build at $asan: the leak check did not run" >&2
    [ $# -lt 2 ] || rc=1
  fi
fi
[ "$rc" -eq 0 ] && echo "soak: every check passed" || echo "soak: FAILED" >&2
exit "$rc"
