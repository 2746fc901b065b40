#!/usr/bin/env python3
"""Writes the pictures of the widget toolkit into resources/: the check mark of menu items, the two
check-box images, the accordion chevrons, the dialog close cross and the load-music button (the
firmware update pages' pictures come from make-firmware-pictures.py). Every picture is RGBA, drawn
from simple shapes with their edges anti-aliased by sampling each pixel SUB x SUB times. Run it again
after changing a shape."""
import math
import pathlib

from pngfile import png

SUB = 3
ROOT = pathlib.Path(__file__).resolve().parent.parent / "resources"

WHITE = (255, 255, 255)
GREY = (115, 115, 120)
LIGHT = (200, 200, 205)
ACCENT = (0, 160, 255)
GREEN = (40, 190, 90)
RED = (220, 60, 50)


# ---- shapes: each is a predicate over a point (x, y) in pixels, y downwards ----

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    inner = r - width
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py)


def polyline(points, width):
    """A stroke of the given width along the points, with round joints and ends."""
    half = width / 2
    pairs = list(zip(points, points[1:]))
    return lambda x, y: any(segment_distance(x, y, *a, *b) <= half for a, b in pairs)


def rounded_rect(x1, y1, x2, y2, r):
    def inside(x, y):
        if not (x1 <= x <= x2 and y1 <= y <= y2):
            return False
        cx = min(max(x, x1 + r), x2 - r)
        cy = min(max(y, y1 + r), y2 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def rounded_frame(x1, y1, x2, y2, r, width):
    outer = rounded_rect(x1, y1, x2, y2, r)
    inner = rounded_rect(x1 + width, y1 + width, x2 - width, y2 - width, max(r - width, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def power_symbol(cx, cy, r, width):
    """An open ring with a bar through its gap at the top: the usual power sign."""
    half = width / 2

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        angle = math.degrees(math.atan2(x - cx, cy - y))  # 0 at the top, clockwise
        on_ring = abs(d - r) <= half and abs(angle) >= 40
        on_bar = segment_distance(x, y, cx, cy - r - half, cx, cy - r * 0.15) <= half
        return on_ring or on_bar
    return inside


def rays(cx, cy, r1, r2, count, width, start=0.0):
    lines = []
    for i in range(count):
        a = math.radians(start + i * 360.0 / count)
        lines.append(((cx + r1 * math.sin(a), cy - r1 * math.cos(a)), (cx + r2 * math.sin(a), cy - r2 * math.cos(a))))
    half = width / 2
    return lambda x, y: any(segment_distance(x, y, *a, *b) <= half for a, b in lines)


# ---- painting ----

def paint(width, height, layers):
    """Layers are (shape, (r, g, b)) pairs, later ones over earlier ones; the background is
    transparent. Each pixel keeps the colour of its topmost layer mixed by coverage."""
    rows = []
    samples = [((sx + 0.5) / SUB, (sy + 0.5) / SUB) for sy in range(SUB) for sx in range(SUB)]
    n = len(samples)
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for ox, oy in samples:
                x, y = px + ox, py + oy
                for shape, colour in reversed(layers):
                    if shape(x, y):
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
                        break
            if a == 0:
                row += [0, 0, 0, 0]
            else:
                row += [round(r / a), round(g / a), round(b / a), round(255 * a / n)]
        rows.append(row)
    return rows


def write(name, width, height, layers):
    path = ROOT / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png(width, height, paint(width, height, layers)))
    print("wrote", path.relative_to(ROOT.parent))


def check_mark(size, width):
    s = size
    return polyline([(0.2 * s, 0.52 * s), (0.42 * s, 0.74 * s), (0.8 * s, 0.28 * s)], width)


def main():
    # Menu check mark: 28 x 28, drawn into 14 x 14 points.
    write("iconCheckbox.png", 28, 28, [(check_mark(28, 4.5), WHITE)])
    # Check box: 24 x 24, drawn into 12 x 12 points. "Off" is a faint frame, so an empty box still
    # shows where to click on any background.
    write("bCheckedOn.png", 24, 24, [(check_mark(24, 4), WHITE)])
    write("bCheckedOff.png", 24, 24, [(rounded_frame(1, 1, 23, 23, 3, 2), GREY)])
    # Accordion chevrons: 40 x 40; "Close" points down (shown while open), "Open" points right.
    write("bAccordionClose.png", 40, 40, [(polyline([(10, 15), (20, 26), (30, 15)], 5), WHITE)])
    write("bAccordionOpen.png", 40, 40, [(polyline([(15, 10), (26, 20), (15, 30)], 5), WHITE)])
    # Dialog close cross: 28 x 28, drawn into 14 x 14 points.
    write("bClose.png", 28, 28, [(polyline([(7, 7), (21, 21)], 3.5), WHITE), (polyline([(21, 7), (7, 21)], 3.5), WHITE)])
    # Load-music button of the music row: 62 x 60, drawn into 31 x 30 points and tinted there. A
    # framed pair of beamed notes.
    write("bLoadMusic.png", 62, 60, [
        (rounded_frame(2, 2, 60, 58, 8, 3), WHITE),
        (disc(22, 42, 6.5), WHITE),
        (disc(42, 38, 6.5), WHITE),
        (polyline([(27.5, 42), (27.5, 16)], 3.5), WHITE),
        (polyline([(47.5, 38), (47.5, 12)], 3.5), WHITE),
        (polyline([(27.5, 17), (47.5, 13)], 6), WHITE),
    ])


if __name__ == "__main__":
    main()
