#!/usr/bin/env python3
"""Writes resources/kxChip.png: a 36 x 36 RGBA picture of a chip (a dark body with a light rim and
a pin-one dot, three pins on every side), the marker of an output's first segment in the KX2
configurator."""
import pathlib

from pngfile import png

SIZE = 36
BODY = (40, 40, 48, 255)
RIM = (150, 150, 160, 255)
DOT = (200, 200, 210, 255)
PIN = (205, 205, 215, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    if 7 <= x < 29 and 7 <= y < 29:
        if x in (7, 28) or y in (7, 28):
            return RIM
        return DOT if (x - 11) ** 2 + (y - 11) ** 2 <= 4 else BODY
    side_pin = (2 <= x < 7 or 29 <= x < 34) and 9 <= y < 27 and (y - 9) % 6 < 3
    end_pin = (2 <= y < 7 or 29 <= y < 34) and 9 <= x < 27 and (x - 9) % 6 < 3
    return PIN if side_pin or end_pin else CLEAR


rows = [[c for x in range(SIZE) for c in pixel(x, y)] for y in range(SIZE)]
out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "kxChip.png"
out.write_bytes(png(SIZE, SIZE, rows))
