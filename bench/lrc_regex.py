#!/usr/bin/env python3
"""A small regex LRC parser, the yardstick for ParseLrc: it reads the same 256-line
lyric as bench_lrc (in both orders) and reports MB/s, best of many runs. Given the
JSON output of bench_lrc, it prints both side by side.

    bench/lrc_regex.py [BENCH_LRC_JSON]
"""
import json
import re
import sys
import time

TIME_TAGS = re.compile(r"^((?:\[\d+:\d+(?:\.\d+)?\])+)(.*)$")
TIME_TAG = re.compile(r"\[(\d+):(\d+)(?:\.(\d+))?\]")
OFFSET = re.compile(r"^\[offset:\s*([+-]?\d+)\]")


def lyric256(in_order):
    """The text bench_lrc parses, byte for byte."""
    text = "[ti:Bench]\n[ar:Velo]\n[offset:120]\n"
    for i in range(256) if in_order else range(255, -1, -1):
        ms = i * 1500
        text += "[%02d:%02d.%02d]A line of the lyric number %d 歌词\r\n" % (
            ms // 60000, ms // 1000 % 60, ms // 10 % 100, i)
    return text.encode("utf-8")


def parse(data):
    lines, offset = [], 0
    for line in data.decode("utf-8", "replace").split("\n"):
        m = TIME_TAGS.match(line.rstrip("\r"))
        if m:
            for mm, ss, frac in TIME_TAG.findall(m.group(1)):
                frac_ms = int(frac[:3]) * (10 if len(frac) <= 2 else 1) if frac else 0
                lines.append((int(mm) * 60000 + int(ss) * 1000 + frac_ms, m.group(2)[:180]))
        elif (o := OFFSET.match(line)):
            offset = int(o.group(1))
    lines.sort(key=lambda line: line[0])
    return lines, offset


def mb_per_s(data, runs=200):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        parse(data)
        best = min(best, time.perf_counter() - start)
    return len(data) / best / 1e6


def main():
    python = {order: mb_per_s(lyric256(order == "in_order")) for order in ("reversed", "in_order")}
    velo = {}
    if len(sys.argv) > 1:
        with open(sys.argv[1]) as f:
            for b in json.load(f)["benchmarks"]:
                name = b["name"]
                if name.startswith("BM_ParseLrc256Lines/") and b.get("run_type") != "aggregate":
                    order = name.split("/")[1]
                    velo[order] = max(velo.get(order, 0), b["bytes_per_second"] / 1e6)
    print("%-10s %14s %14s %8s" % ("order", "ParseLrc MB/s", "regex.py MB/s", "ratio"))
    for order, py in python.items():
        v = velo.get(order)
        if v is None:
            print("%-10s %14s %14.1f %8s" % (order, "-", py, "-"))
        else:
            print("%-10s %14.1f %14.1f %7.1fx" % (order, v, py, v / py))


if __name__ == "__main__":
    main()
