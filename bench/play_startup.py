#!/usr/bin/env python3
"""The wall time of `velo play SONG --at MS`, a whole start, one step and exit, against
/bin/true, a C++ hello-world linked as velo is (the C++ runtime's own start) and a
program that only reads the song's title with TagLib (what velo's start must load to
read the tags), in the same run: best of RUNS runs each, taken in turns so that a busy
machine weighs on all alike. velo runs twice: reading the song's tags, and with the
title and artist given, when it reads none. The settings and state folders are fresh
temporary ones, made once, so every run after the first finds its settings already
written.

    bench/play_startup.py [BUILD_DIR] [RUNS] [BEFORE_BUILD_DIR]     (default: build, 50)

With BEFORE_BUILD_DIR, the velo of that build (an older commit's, say) runs in the same
turns, for a comparison in one run.
"""
import os
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
before = sys.argv[3] if len(sys.argv) > 3 else None
song = os.path.join(here, "..", "examples", "Morning Over the River.mp3")
velo = os.path.join(build, "bin", "velo")
hello = os.path.join(build, "bench", "cxx_hello")
taglib = os.path.join(build, "bench", "taglib_hello")
before_velo = os.path.join(before, "bin", "velo") if before else None
for program in (velo, hello, taglib) + ((before_velo,) if before else ()):
    if not os.access(program, os.X_OK):
        sys.exit("no %s: build it first" % program)


def run_time(argv, env):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, VELO_WINDIR=os.path.join(home, "settings"),
               XDG_STATE_HOME=os.path.join(home, "state"), XDG_CONFIG_HOME=home)
    play = [velo, "play", song, "--at", "5000"]
    subprocess.run(play, env=env, stdout=subprocess.DEVNULL, check=True)
    named = play + ["--title", "Morning Over the River", "--artist", "Velo Demo Band"]
    commands = {"/bin/true": ["/bin/true"], "cxx_hello": [hello],
                "taglib_hello": [taglib, song], "velo play --at 5000": play,
                "  with title, artist": named}
    if before:
        commands["before: velo play"] = [before_velo] + play[1:]
        commands["  with title, artist "] = [before_velo] + named[1:]
    best = {name: float("inf") for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            best[name] = min(best[name], run_time(argv, env))
    for name, t in best.items():
        print("%-22s %6.2f ms  %4.1fx /bin/true" % (name, t * 1e3, t / best["/bin/true"]))
    print("(target: velo play at most 2x /bin/true)")
