#!/usr/bin/env python3
"""Draws the program's image resources (menu-bar templates and application icons) as PNG files.

Shapes are rounded rectangles, filled or outlined, sampled 4 x 4 per pixel for smooth edges. Run it from
anywhere after changing a shape; the PNG files beside it are what the program reads.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4


def inside_rounded(x, y, r):
    left, top, width, height, radius = r
    if x < left or y < top or x > left + width or y > top + height:
        return False
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def coverage(shape, x, y):
    kind, rect = shape[0], shape[1]
    if kind == "fill":
        return inside_rounded(x, y, rect)
    line = shape[2]
    left, top, width, height, radius = rect
    inner = (left + line, top + line, width - 2 * line, height - 2 * line, max(radius - line, 0))
    return inside_rounded(x, y, rect) and not inside_rounded(x, y, inner)


def draw(name, size, background, shapes):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            colour = list(background)
            for shape in shapes:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if coverage(shape, px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                r, g, b, a = shape[-1]
                a *= hits / (SAMPLES * SAMPLES)
                out_a = a + colour[3] * (1 - a)
                if out_a > 0:
                    for i, c in enumerate((r, g, b)):
                        colour[i] = (c * a + colour[i] * colour[3] * (1 - a)) / out_a
                colour[3] = out_a
            row += bytes(int(round(v * 255)) for v in colour)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(png)


CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 1)
HALF = (0, 0, 0, 0.55)
WHITE = (1, 1, 1, 1)
PALE = (1, 1, 1, 0.6)

# Menu-bar templates, 18 x 18 points at 2x: a screen with its left half placed (the full flavour adds the
# stacked right column).
screen = ("outline", (2, 5, 32, 26, 5), 3, BLACK)
left = ("fill", (7, 10, 10, 16, 1.5), BLACK)
draw("QuillmereMenuBar", 36, CLEAR,
     [screen, left, ("fill", (20, 10, 9, 7, 1.5), HALF), ("fill", (20, 19, 9, 7, 1.5), HALF)])
draw("QuillmereMenuBarLite", 36, CLEAR, [screen, left])

# Application icons, 64 x 64 points at 2x: the same mark in white on a coloured tile.
icon_screen = ("outline", (24, 32, 80, 64, 10), 7, WHITE)
icon_left = ("fill", (34, 42, 26, 44, 4), WHITE)
draw("QuillmereIcon", 128, CLEAR,
     [("fill", (8, 8, 112, 112, 26), (0.23, 0.36, 0.86, 1)), icon_screen, icon_left,
      ("fill", (68, 42, 26, 19, 4), PALE), ("fill", (68, 67, 26, 19, 4), PALE)])
draw("QuillmereIconLite", 128, CLEAR,
     [("fill", (8, 8, 112, 112, 26), (0.17, 0.54, 0.24, 1)), icon_screen, icon_left])
