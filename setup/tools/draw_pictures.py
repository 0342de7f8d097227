#!/usr/bin/env python3
"""Draws setupvelo's dialog picture (48x48) and program icon (32x32) as PNG files into data/.

The picture's background is the dialog's blue, so it needs no transparency.
Run from the repository's top folder: python3 setup/tools/draw_pictures.py
"""
import math
import struct
import zlib

PANEL = (81, 126, 220)
YELLOW = (220, 192, 0)
LIME = (204, 255, 0)
WHITE = (255, 255, 255)
SILVER = (214, 220, 232)
SHADE = (150, 160, 182)
INK = (40, 40, 60)


def canvas(size, colour):
    return [[colour for _ in range(size)] for _ in range(size)]


def disc(img, cx, cy, r, colour):
    for y, row in enumerate(img):
        for x in range(len(row)):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                row[x] = colour


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(img), y1)):
        for x in range(max(0, x0), min(len(img), x1)):
            img[y][x] = colour


def note(img, x, y, scale, colour):
    """A beamed pair of eighth notes whose top-left corner is (x, y)."""
    s = scale
    disc(img, x + 3 * s, y + 13 * s, 2.6 * s, colour)
    disc(img, x + 11 * s, y + 11 * s, 2.6 * s, colour)
    rect(img, x + int(5 * s), y + int(1 * s), x + int(6.4 * s), y + int(13 * s), colour)
    rect(img, x + int(13 * s), y + int(1 * s), x + int(14.4 * s), y + int(11 * s), colour)
    rect(img, x + int(5 * s), y, x + int(14.4 * s), y + int(3 * s), colour)


def picture():
    img = canvas(48, PANEL)
    disc(img, 24, 24, 22, SHADE)
    disc(img, 24, 24, 21, SILVER)
    for r, colour in ((16, (226, 232, 244)), (11, SILVER)):
        disc(img, 24, 24, r, colour)
    disc(img, 24, 24, 6, SHADE)
    disc(img, 24, 24, 3, PANEL)
    # Lyric lines across the lower right, as the lyric window shows them.
    rect(img, 27, 33, 46, 35, LIME)
    rect(img, 31, 38, 46, 40, WHITE)
    note(img, 6, 5, 1.2, INK)
    return img


def icon():
    img = canvas(32, PANEL)
    rect(img, 2, 2, 30, 30, YELLOW)
    rect(img, 2, 2, 30, 3, WHITE)
    rect(img, 2, 2, 3, 30, WHITE)
    rect(img, 2, 29, 30, 30, (128, 128, 128))
    rect(img, 29, 2, 30, 30, (128, 128, 128))
    note(img, 7, 6, 1.0, INK)
    rect(img, 6, 24, 26, 26, PANEL)
    return img


def write_png(path, img):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    size = len(img)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    write_png("data/setupvelo_picture.png", picture())
    write_png("data/setupvelo_icon.png", icon())
