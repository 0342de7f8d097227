#!/usr/bin/env bash
# A song change over four lyric folders holding 20,000 lyric files (a few matching):
# the whole `velo find` process against `find DIRS -maxdepth 1 -iname '*TITLE*.lrc'`,
# timed in one run; prints both and their ratio. The target: at most 1.
# bench_song_search times the search itself against a plain readdir walk.
#   bench/song_search.sh [BIN_DIR]     (default: build/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bin}
[ -x "$bin/velo" ] || { echo "no velo in $bin: build it first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
for d in range(4):
    folder = os.path.join(work, "lyrics%d" % d)
    os.makedirs(folder)
    for i in range(5000):
        name = "Artist %d - Song Title %d.lrc" % (i % 997, d * 5000 + i)
        if i % 2000 == 7:
            name = "Artist %d - Evening Rain %d.LRC" % (i, d)
        with open(os.path.join(folder, name), "w") as f:
            f.write("[00:01.00]line\n")
os.makedirs(os.path.join(work, "music"))
open(os.path.join(work, "music", "track.mp3"), "w").write("x")
os.makedirs(os.path.join(work, "settings"))
with open(os.path.join(work, "settings", "winamp.ini"), "w") as f:
    f.write("[Velo 歌词同步显示]\nLRC_LRCLIB_URL=\nDOWNLOAD_PATH=%s/lyrics0\nGC_PATH_NUM=3\n" % work)
    for d in range(1, 4):
        f.write("GC_PATH%d=000%s/lyrics%d\n" % (d, work, d))
PY
# Best of seven: a busy machine only ever slows a run down.
best() {
  local best=999
  for _ in 1 2 3 4 5 6 7; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
    best=$(python3 -c "print(min($best, $t1 - $t0))")
  done
  echo "$best"
}
export XDG_STATE_HOME=$work/state VELO_WINDIR=$work/settings
song=(find "$work/music/track.mp3" --title "Evening Rain" --artist "Artist")
velo=$(best "$bin/velo" "${song[@]}")
found=$(best find "$work"/lyrics0 "$work"/lyrics1 "$work"/lyrics2 "$work"/lyrics3 -maxdepth 1 \
  -iname '*Evening Rain*.lrc')
count=$("$bin/velo" "${song[@]}" | grep -c '^[0-9]' || true)
python3 -c "
v, f = $velo, $found
print(f'velo find:  {v * 1000:.1f} ms  ($count candidates)')
print(f'find:       {f * 1000:.1f} ms')
print(f'ratio:      {v / f:.2f}  (target at most 1)')"
