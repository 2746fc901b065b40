#!/usr/bin/env python3
"""Writes resources/circle.png: a 100 x 100 RGBA white disc that fills the image, opaque inside,
transparent outside, with an anti-aliased rim (coverage sampled 4 x 4 per pixel)."""
import pathlib

from pngfile import png

SIZE = 100
SUB = 4


def coverage(x, y):
    r = SIZE / 2
    inside = 0
    for sy in range(SUB):
        for sx in range(SUB):
            px = x + (sx + 0.5) / SUB - r
            py = y + (sy + 0.5) / SUB - r
            inside += px * px + py * py <= r * r
    return round(255 * inside / (SUB * SUB))


rows = []
for y in range(SIZE):
    row = []
    for x in range(SIZE):
        row += [255, 255, 255, coverage(x, y)]
    rows.append(row)

out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "circle.png"
out.write_bytes(png(SIZE, SIZE, rows))
