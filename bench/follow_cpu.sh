#!/usr/bin/env bash
# What `velo follow` costs while it waits: the CPU it uses, by its own accounting
# (the run time the kernel keeps for each of its threads), following mpv on a private
# session bus, first with the player paused, then playing a song that has a lyric.
# Prints the share of one core per phase. The targets: paused at most 0.1%, playing
# at most 1%; the script exits 1 when one is missed.
#   bench/follow_cpu.sh [BIN_DIR] [SECONDS]     (default: build/bin, 60 per phase)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bin}
seconds=${2:-60}
[ -x "$bin/velo" ] || { echo "no velo in $bin: build it first" >&2; exit 1; }
for tool in mpv ffmpeg dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps)" >&2; exit 1; }
done
work=$(mktemp -d)
bus_pid="" player_pid="" velo_pid=""
cleanup() {
  for pid in $velo_pid $player_pid $bus_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A song longer than both phases, and a lyric line every two seconds.
length=$((2 * seconds + 30))
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=duration=$length" -c:a libmp3lame \
  -b:a 32k -metadata title="Bench Song" -metadata artist="Bench" "$work/song.mp3"
python3 - "$work" "$length" <<'PY'
import os, sys
work, length = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.join(work, "settings"))
with open(os.path.join(work, "song.lrc"), "w") as f:
    for t in range(0, length, 2):
        f.write("[%02d:%02d.00]line at %d s\n" % (t // 60, t % 60, t))
with open(os.path.join(work, "settings", "winamp.ini"), "w") as f:
    f.write("[Velo 歌词同步显示]\nLRC_LRCLIB_URL=\n")
PY

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
bus_pid=${bus##*$'\n'}
export XDG_STATE_HOME=$work/state VELO_WINDIR=$work/settings
mpv --no-video --ao=null --no-terminal --pause "$work/song.mp3" &
player_pid=$!
# The terminal view draws into a file: what it costs to draw is part of the cost.
"$bin/velo" follow --terminal >"$work/view" 2>/dev/null </dev/null &
velo_pid=$!

# Nanoseconds on a CPU, summed over the process's threads.
cpu_ns() {
  cat /proc/"$velo_pid"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum }'
}
mpris() {
  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.mpv /org/mpris/MediaPlayer2 \
    "org.mpris.MediaPlayer2.Player.$1" >/dev/null
}
# Share of one core, in percent, over the next $seconds.
measure() {
  local c0 c1 t0 t1
  c0=$(cpu_ns); t0=$(date +%s%N)
  sleep "$seconds"
  c1=$(cpu_ns); t1=$(date +%s%N)
  kill -0 "$velo_pid" 2>/dev/null || { echo "velo follow ended early" >&2; exit 1; }
  python3 -c "print('%.3f' % (100.0 * ($c1 - $c0) / ($t1 - $t0)))"
}

sleep 3  # the start and the first song change are not what is measured
paused=$(measure)
mpris Play
sleep 2
playing=$(measure)
lines=$(grep -c 'line at' "$work/view" || true)

python3 - "$paused" "$playing" "$lines" "$seconds" <<'PY'
import sys
paused, playing, lines, seconds = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
print("velo follow, %s s per phase: paused %.3f%% of a core (target <= 0.1%%), "
      "playing %.3f%% (target <= 1%%); the view drew %s lyric lines"
      % (seconds, paused, playing, lines))
sys.exit(0 if paused <= 0.1 and playing <= 1.0 else 1)
PY
