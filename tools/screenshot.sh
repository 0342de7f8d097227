#!/bin/sh
# Shows a program on a virtual X screen and writes what the screen shows as a PNG, so
# that a window can be looked at as a person would see it.
#   tools/screenshot.sh OUT.png SECONDS COMMAND [ARG...]
# SECONDS is how long the program runs before the picture is taken; it is then ended.
# An optional WIDTHxHEIGHT in SCREEN sets the screen (default 1024x600).
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 OUT.png SECONDS COMMAND [ARG...]" >&2
    exit 2
fi
out=$1
seconds=$2
shift 2
screen=${SCREEN:-1024x600}

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 "${screen}x24" -wr -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
i=0
while [ ! -e "/tmp/.X11-unix/X$display" ] && [ $i -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
done

DISPLAY=":$display" "$@" &
program=$!
sleep "$seconds"
ffmpeg -loglevel error -y -f x11grab -video_size "$screen" -i ":$display" -frames:v 1 "$out"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
echo "screenshot: $out"
