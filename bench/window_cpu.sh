#!/usr/bin/env bash
# What `velo play` costs while it shows the lyric window on a screen: the CPU it uses,
# by its own accounting (the run time the kernel keeps for each of its threads), on a
# virtual X screen, over a stretch between two line changes. Prints the share of one
# core; the target is under 1%, and the script exits 1 when it is missed.
#   bench/window_cpu.sh [BIN_DIR] [SECONDS]     (default: build/bin, 20)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bin}
seconds=${2:-20}
[ -x "$bin/velo" ] || { echo "no velo in $bin: build it first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/deps)" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid="" velo_pid=""
cleanup() {
  for pid in $velo_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

# One line at 1 s, the next long after the measured stretch.
mkdir -p "$work/settings" "$work/state"
printf 'x' >"$work/song.mp3"
printf '[00:01.00]the first line\n[%02d:00.00]the next line\n' $(((seconds + 30) / 60 + 1)) \
  >"$work/song.lrc"
printf '[Velo 歌词同步显示]\nLRC_LRCLIB_URL=\n' >"$work/settings/winamp.ini"
DISPLAY=":$display" XDG_STATE_HOME="$work/state" VELO_WINDIR="$work/settings" \
  "$bin/velo" play "$work/song.mp3" --title T --artist A --length $(((seconds + 60) * 1000)) \
  >/dev/null 2>&1 </dev/null &
velo_pid=$!
sleep 5  # start-up and the first line are not part of the stretch

cpu_ns() {
  cat /proc/"$velo_pid"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum }'
}
c0=$(cpu_ns)
t0=$(date +%s%N)
sleep "$seconds"
c1=$(cpu_ns)
t1=$(date +%s%N)
share=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * c / t }')
echo "velo play, lyric window on screen, between two line changes: $share% of a core (target < 1%)"
awk -v s="$share" 'BEGIN { exit !(s < 1) }'
