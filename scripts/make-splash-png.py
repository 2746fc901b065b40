#!/usr/bin/env python3
"""Writes resources/splash.png: the 1400 x 800 start-up picture (shown at 700 x 400 points, so it stays
sharp on displays with a content scale of 2). A dark panel with three glowing light trails, as a spun
prop leaves them, and the program's name in a blocky 5 x 7 pixel font. Opaque RGB."""
import math
import pathlib

from pngfile import png

W, H = 1400, 800

FONT = {
    "B": ["1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."],
    "R": ["1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"],
    "I": ["111", ".1.", ".1.", ".1.", ".1.", ".1.", "111"],
    "M": ["1...1", "11.11", "1.1.1", "1.1.1", "1...1", "1...1", "1...1"],
    "W": ["1...1", "1...1", "1...1", "1.1.1", "1.1.1", "11.11", "1...1"],
    "A": [".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "T": ["11111", "..1..", "..1..", "..1..", "..1..", "..1..", "..1.."],
    "E": ["11111", "1....", "1....", "1111.", "1....", "1....", "11111"],
    "S": [".1111", "1....", "1....", ".111.", "....1", "....1", "1111."],
    "H": ["1...1", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "O": [".111.", "1...1", "1...1", "1...1", "1...1", "1...1", ".111."],
    "C": [".1111", "1....", "1....", "1....", "1....", "1....", ".1111"],
    "F": ["11111", "1....", "1....", "1111.", "1....", "1....", "1...."],
    "3": ["1111.", "....1", "....1", ".111.", "....1", "....1", "1111."],
    "5": ["11111", "1....", "1111.", "....1", "....1", "1...1", ".111."],
    ".": ["..", "..", "..", "..", "..", "11", "11"],
    " ": ["...", "...", "...", "...", "...", "...", "..."],
}


# Light trails: (centre x, centre y, radius, colour); each glows with distance from its circle.
TRAILS = [
    (500, 340, 190, (1.0, 0.35, 0.75)),
    (700, 340, 215, (0.25, 0.8, 1.0)),
    (900, 340, 190, (1.0, 0.8, 0.2)),
]


def text_mask(text):
    """Pixel cells of the text, as a set of (x, y) in cells, and its width in cells."""
    cells = set()
    x = 0
    for ch in text:
        glyph = FONT[ch]
        for gy, line in enumerate(glyph):
            for gx, c in enumerate(line):
                if c == "1":
                    cells.add((x + gx, gy))
        x += len(glyph[0]) + 1
    return cells, x - 1


def main():
    img = bytearray(W * H * 3)
    for y in range(H):
        for x in range(W):
            # Panel grey darkening towards the corners.
            d = math.hypot((x - W / 2) / W, (y - H / 2) / H)
            base = 0.16 - 0.12 * d
            r = g = b = base
            for cx, cy, rad, (cr, cg, cb) in TRAILS:
                dist = abs(math.hypot(x - cx, y - cy) - rad)
                glow = math.exp(-dist * dist / 60.0) + 0.25 * math.exp(-dist / 30.0)
                # Trails fade along their arc, like a streak.
                angle = math.atan2(y - cy, x - cx)
                glow *= 0.35 + 0.65 * (0.5 + 0.5 * math.sin(angle * 2 + cx / 200))
                r += cr * glow
                g += cg * glow
                b += cb * glow
            i = (y * W + x) * 3
            img[i] = min(255, int(r * 255))
            img[i + 1] = min(255, int(g * 255))
            img[i + 2] = min(255, int(b * 255))

    scale = 7
    cells, width = text_mask("BRIMWATER SHOWCRAFT 3.5")
    left = (W - width * scale) // 2
    top = H - 7 * scale - 75
    for cx, cy in cells:
        for y in range(top + cy * scale, top + (cy + 1) * scale):
            for x in range(left + cx * scale, left + (cx + 1) * scale):
                i = (y * W + x) * 3
                img[i : i + 3] = b"\xf2\xf2\xf2"

    rows = [img[y * W * 3 : (y + 1) * W * 3] for y in range(H)]
    out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "splash.png"
    out.write_bytes(png(W, H, rows, alpha=False))


main()
