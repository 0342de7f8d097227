#!/usr/bin/env python3
"""The wall time of `velo play SONG --at MS`, a whole start, one step and exit, against
/bin/true in the same run: best of RUNS runs each, taken in turns so that a busy machine
weighs on both alike. The settings and state folders are fresh temporary ones, made
once, so every run after the first finds its settings already written.

    bench/play_startup.py [BIN_DIR] [RUNS]     (default: build/bin, 50)
"""
import os
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bin")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
song = os.path.join(here, "..", "examples", "Morning Over the River.mp3")
velo = os.path.join(bin_dir, "velo")
if not os.access(velo, os.X_OK):
    sys.exit("no velo in %s: build it first" % bin_dir)


def run_time(argv, env):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, VELO_WINDIR=os.path.join(home, "settings"),
               XDG_STATE_HOME=os.path.join(home, "state"), XDG_CONFIG_HOME=home)
    play = [velo, "play", song, "--at", "5000"]
    subprocess.run(play, env=env, stdout=subprocess.DEVNULL, check=True)
    t_true = min(run_time(["/bin/true"], env) for _ in range(runs // 2))
    t_play = float("inf")
    for _ in range(runs):
        t_true = min(t_true, run_time(["/bin/true"], env))
        t_play = min(t_play, run_time(play, env))
    print("/bin/true             %6.2f ms" % (t_true * 1e3))
    print("velo play --at 5000   %6.2f ms   %.1fx /bin/true (target: at most 2x)"
          % (t_play * 1e3, t_play / t_true))
