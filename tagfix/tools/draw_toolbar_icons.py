#!/usr/bin/env python3
"""Draws tagmend's five 32x32 toolbar icons as PNG files into data/.

The background is the toolbar's face colour, so the icons need no transparency.
Run from the repository's top folder: python3 tagfix/tools/draw_toolbar_icons.py
"""
import math
import struct
import zlib

SIZE = 32
FACE = (236, 233, 216)


def canvas():
    return [[FACE for _ in range(SIZE)] for _ in range(SIZE)]


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(SIZE, y1)):
        for x in range(max(0, x0), min(SIZE, x1)):
            img[y][x] = colour


def line(img, x0, y0, x1, y1, width, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2:
                img[y][x] = colour


def disc(img, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if math.hypot(x - cx, y - cy) <= r:
                img[y][x] = colour


def note(img, x, colour):
    disc(img, x + 3, 24, 4, colour)
    rect(img, x + 6, 8, x + 8, 25, colour)
    rect(img, x + 6, 8, x + 13, 11, colour)


def open_icon():
    img = canvas()
    rect(img, 3, 9, 14, 13, (200, 150, 30))
    rect(img, 3, 12, 29, 28, (240, 190, 50))
    line(img, 3, 27, 28, 27, 1, (150, 100, 20))
    note(img, 13, (40, 60, 160))
    return img


def close_icon():
    img = canvas()
    note(img, 4, (40, 60, 160))
    line(img, 16, 16, 28, 28, 3, (200, 30, 30))
    line(img, 28, 16, 16, 28, 3, (200, 30, 30))
    return img


def close_all_icon():
    img = canvas()
    note(img, 0, (40, 60, 160))
    note(img, 9, (40, 60, 160))
    line(img, 18, 4, 29, 15, 3, (200, 30, 30))
    line(img, 29, 4, 18, 15, 3, (200, 30, 30))
    line(img, 18, 17, 29, 28, 3, (200, 30, 30))
    line(img, 29, 17, 18, 28, 3, (200, 30, 30))
    return img


def add_singer_icon():
    img = canvas()
    disc(img, 12, 10, 6, (230, 180, 140))
    disc(img, 12, 30, 11, (60, 120, 60))
    rect(img, 22, 13, 25, 26, (20, 140, 20))
    rect(img, 17, 18, 30, 21, (20, 140, 20))
    return img


def exit_icon():
    img = canvas()
    rect(img, 16, 4, 28, 28, (120, 80, 40))
    rect(img, 18, 6, 26, 26, (180, 130, 70))
    line(img, 4, 16, 14, 16, 3, (40, 60, 160))
    line(img, 4, 16, 9, 11, 3, (40, 60, 160))
    line(img, 4, 16, 9, 21, 3, (40, 60, 160))
    return img


def write_png(path, img):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


for name, draw in [("open", open_icon), ("close", close_icon), ("close_all", close_all_icon),
                   ("add_singer", add_singer_icon), ("exit", exit_icon)]:
    write_png(f"data/tagmend_{name}.png", draw())
