#!/usr/bin/env bash
# velo pack against unzip's listing, over one ZIP of 100,000 deflated entries (ZIP64),
# timed in one run; prints both and their ratio. The target: at most 0.2.
#   bench/pack_list.sh [BIN_DIR]     (default: build/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bin}
[ -x "$bin/velo" ] || { echo "no velo in $bin: build it first" >&2; exit 1; }
command -v unzip >/dev/null || { echo "unzip is missing (scripts/deps)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pack=$work/pack.zip
python3 - "$pack" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(100000):
        z.writestr("Artist %d - Song Title %d.lrc" % (i % 997, i), "[00:01.00]line %d\n" % i)
PY
# Best of five: a busy machine only ever slows a run down.
best() {
  local best=999
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    best=$(python3 -c "print(min($best, $t1 - $t0))")
  done
  echo "$best"
}
export XDG_STATE_HOME=$work/state VELO_WINDIR=$work/settings
velo=$(best "$bin/velo" pack "$pack")
unzip=$(best unzip -Z1 "$pack")
lines=$("$bin/velo" pack "$pack" | tail -1)
python3 -c "
v, u = $velo, $unzip
print(f'velo pack:  {v:.3f} s  ($lines)')
print(f'unzip -Z1:  {u:.3f} s')
print(f'ratio:      {v / u:.3f}  (target at most 0.2)')"
