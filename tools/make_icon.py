#!/usr/bin/env python3
"""Draws the object's 32 x 32 RGBA icon (a page with angle brackets and a quill stroke) and
writes it as resources/Icon.png. Run again only to change the picture."""
import struct, sys, zlib

W = H = 32
px = [[(0, 0, 0, 0)] * W for _ in range(H)]

def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c

paper, edge, ink, quill = (250, 247, 235, 255), (90, 80, 60, 255), (40, 90, 160, 255), (170, 60, 40, 255)
for y in range(3, 30):
    for x in range(5, 25):
        put(x, y, edge if x in (5, 24) or y in (3, 29) else paper)
for i in range(5):  # "<" and ">"
    put(12 - i, 12 + i, ink); put(12 - i, 20 - i, ink)
    put(17 + i, 12 + i, ink); put(17 + i, 20 - i, ink)
for i in range(9):  # "/"
    put(16 - i // 2, 11 + i, ink)
for i in range(14):  # quill shaft from the lower left to the upper right corner
    put(17 + i // 2 + 3, 27 - i, quill); put(18 + i // 2 + 3, 27 - i, quill)

raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in px)
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(sys.argv[1] if len(sys.argv) > 1 else "resources/Icon.png", "wb").write(png)
