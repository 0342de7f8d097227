#!/usr/bin/env bash
# velo pack against unzip's listing, over one ZIP of 100,000 deflated entries (ZIP64),
# timed in one run; prints both and their ratio. The target: at most 0.2.
#   bench/pack_list.sh [BIN_DIR [BEFORE_BIN_DIR]]     (default: build/bin)
# With BEFORE_BIN_DIR a second velo is timed in the same rounds, for a before and after.
# Also timed: velo pack over a pack of one entry, which is the process's start-up.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bin}
before=${2:-}
[ -x "$bin/velo" ] || { echo "no velo in $bin: build it first" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before/velo" ] || { echo "no velo in $before" >&2; exit 1; }
command -v unzip >/dev/null || { echo "unzip is missing (scripts/deps)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + "/pack.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(100000):
        z.writestr("Artist %d - Song Title %d.lrc" % (i % 997, i), "[00:01.00]line %d\n" % i)
with zipfile.ZipFile(sys.argv[1] + "/one.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.lrc", "[00:01.00]line\n")
PY
export XDG_STATE_HOME=$work/state VELO_WINDIR=$work/settings
lines=$("$bin/velo" pack "$work/pack.zip" | tail -1)
# Rounds alternate the programs, so a busy machine slows all of them alike; best of
# seven, as load only ever slows a run down. CPU time (user + system) drifts less with
# the load than wall time.
python3 - "$work" "$bin" "$before" "$lines" <<'PY'
import os, subprocess, sys, time
work, bin, before, lines = sys.argv[1:5]
runs = {"unzip -Z1": ["unzip", "-Z1", work + "/pack.zip"],
        "velo pack": [bin + "/velo", "pack", work + "/pack.zip"],
        "start-up": [bin + "/velo", "pack", work + "/one.zip"]}
if before:
    runs["before"] = [before + "/velo", "pack", work + "/pack.zip"]
best = {k: [float("inf"), float("inf")] for k in runs}
for _ in range(7):
    for name, cmd in runs.items():
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, _, use = os.wait4(p.pid, 0)
        wall, cpu = time.perf_counter() - t0, use.ru_utime + use.ru_stime
        best[name] = [min(best[name][0], wall), min(best[name][1], cpu)]
uw, uc = best["unzip -Z1"]
print(f"{'':22s}{'wall s':>8s}{'ratio':>7s}{'cpu s':>8s}{'ratio':>7s}")
for name, label in (("unzip -Z1", "unzip -Z1"), ("before", "velo pack (before)"),
                    ("velo pack", "velo pack"), ("start-up", "  of it start-up")):
    if name in best:
        w, c = best[name]
        print(f"{label:22s}{w:8.3f}{w / uw:7.3f}{c:8.3f}{c / uc:7.3f}")
print(f"velo pack listed {lines}; target: ratio at most 0.2")
PY
