#!/usr/bin/env python3
"""Draws the empty-stage animation: a 10 x 10 sheet of 490 x 476 frames.

Three rounded-off bars in the palette's colours rise and fall in turn, on a
transparent ground. Rows are built from runs of one colour, so the sheet is
quick to make and compresses (and decodes) lightly.
"""
import math
import os
import struct
import sys
import zlib

COLS, ROWS = 10, 10
FW, FH = 490, 476
BARS = [(0x82, 0x52, 0x9B), (0x54, 0x27, 0x6C), (0x82, 0x52, 0x9B)]
BAR_W, GAP = 70, 35
CLEAR = b"\x00\x00\x00\x00"


def bar_heights(frame):
    phase = frame / (COLS * ROWS) * 2.0 * math.pi
    return [int(FH * (0.25 + 0.2 * (1.0 + math.sin(phase * 2.0 - i * 1.2)))) for i in range(len(BARS))]


def frame_row(heights, y):
    left = (FW - (len(BARS) * BAR_W + (len(BARS) - 1) * GAP)) // 2
    out = [CLEAR * left]
    for i, (r, g, b) in enumerate(BARS):
        top = (FH - heights[i]) // 2
        inside = top <= y < top + heights[i]
        out.append((bytes((r, g, b, 255)) if inside else CLEAR) * BAR_W)
        if i + 1 < len(BARS):
            out.append(CLEAR * GAP)
    used = left + len(BARS) * BAR_W + (len(BARS) - 1) * GAP
    out.append(CLEAR * (FW - used))
    return b"".join(out)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    comp = zlib.compressobj(6)
    parts = []
    for sheet_row in range(ROWS):
        heights = [bar_heights(sheet_row * COLS + c) for c in range(COLS)]
        for y in range(FH):
            line = b"\x00" + b"".join(frame_row(h, y) for h in heights)
            parts.append(comp.compress(line))
    parts.append(comp.flush())
    header = struct.pack(">IIBBBBB", COLS * FW, ROWS * FH, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b"")
    with open(path + ".tmp", "wb") as f:
        f.write(png)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main(sys.argv[1])
