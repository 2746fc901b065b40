#!/usr/bin/env python3
"""Writes the program's own mouse pointer pictures into resources/: the resize arrows of splitters and
element edges, the text beam, the track-drag pointers and the three conversion pointers. Each picture
is RGBA at twice the size the pointer is drawn at, a white shape with a dark outline so that it shows
on light and dark ground, with edges anti-aliased by sampling each pixel SUB x SUB times. Where the
drawn rectangle is centred on the mouse, the hot spot is the picture's centre; the drag pointers have
it at (20, 20) and the conversion pointers at the top-left corner. Run it again after changing a
shape."""
import math
import pathlib

from pngfile import png

SUB = 3
OUTLINE = 2.0  # pixels of dark rim around every shape
ROOT = pathlib.Path(__file__).resolve().parent.parent / "resources"

WHITE = (255, 255, 255)
DARK = (20, 20, 24)
ACCENT = (0, 160, 255)
YELLOW = (255, 210, 40)


# ---- shapes: signed-distance-like functions; a point is inside when the value is <= 0 ----

def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def stroke(points, width):
    half = width / 2
    pairs = list(zip(points, points[1:]))
    return lambda x, y: min(segment_distance(x, y, *a, *b) for a, b in pairs) - half


def polygon(points):
    """A convex or concave polygon (even-odd rule); outside distance is the distance to its edges."""
    edges = list(zip(points, points[1:] + points[:1]))

    def dist(x, y):
        inside = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        d = min(segment_distance(x, y, ax, ay, bx, by) for (ax, ay), (bx, by) in edges)
        return -d if inside else d

    return dist


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def box(x1, y1, x2, y2):
    return polygon([(x1, y1), (x2, y1), (x2, y2), (x1, y2)])


def double_arrow(ax, ay, bx, by, head, shaft):
    """A line from a to b with an arrow head at both ends."""
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    nx, ny = -uy, ux

    def head_at(tx, ty, sx, sy):
        base_x, base_y = tx - sx * head, ty - sy * head
        return polygon([(tx, ty), (base_x + nx * head * 0.8, base_y + ny * head * 0.8),
                        (base_x - nx * head * 0.8, base_y - ny * head * 0.8)])

    return union(stroke([(ax + ux * head * 0.5, ay + uy * head * 0.5),
                         (bx - ux * head * 0.5, by - uy * head * 0.5)], shaft),
                 head_at(ax, ay, -ux, -uy), head_at(bx, by, ux, uy))


def arrow_pointer(x, y, scale):
    """The classic slanted arrow with its tip at (x, y)."""
    pts = [(0, 0), (0, 15), (4, 11.5), (7, 17.5), (9.5, 16.3), (6.6, 10.6), (11.5, 10.6)]
    return polygon([(x + px * scale, y + py * scale) for px, py in pts])


# ---- painting: layers of (shape, colour); the outline of every layer goes beneath all fills ----

def paint(width, height, layers):
    samples = [((sx + 0.5) / SUB, (sy + 0.5) / SUB) for sy in range(SUB) for sx in range(SUB)]
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for ox, oy in samples:
                x, y = px + ox, py + oy
                colour = None
                for shape, fill in layers:
                    d = shape(x, y)
                    if d <= 0:
                        colour = fill
                    elif d <= OUTLINE and colour is None:
                        colour = DARK
                if colour is not None:
                    r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = len(samples)
            if a:
                row += [round(r / a), round(g / a), round(b / a), round(255 * a / n)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def write(name, width, height, layers):
    (ROOT / name).write_bytes(png(width, height, paint(width, height, layers)))
    print("wrote", name, width, "x", height)


def main():
    # Resize pointers, hot spot at the centre.
    write("cHori.png", 40, 27, [
        (double_arrow(4, 13.5, 36, 13.5, 8, 3), WHITE),
        (box(18.5, 5, 21.5, 22), WHITE),
    ])
    write("cVerti.png", 27, 40, [
        (double_arrow(13.5, 4, 13.5, 36, 8, 3), WHITE),
        (box(5, 18.5, 22, 21.5), WHITE),
    ])
    write("cDiagonalA.png", 40, 40, [(double_arrow(6, 6, 34, 34, 10, 3.5), WHITE)])
    # Text beam, hot spot at the centre.
    write("cText.png", 18, 36, [
        (union(stroke([(9, 6), (9, 30)], 2.5), stroke([(4, 4), (7, 5.5), (11, 5.5), (14, 4)], 2.5),
               stroke([(4, 32), (7, 30.5), (11, 30.5), (14, 32)], 2.5)), WHITE),
    ])
    # Track drag, hot spot at (20, 20): the arrow with a track strip beside it; the duplicate adds a plus.
    track = box(30, 24, 62, 34)
    write("cDragTrack.png", 64, 40, [
        (track, ACCENT),
        (arrow_pointer(20, 20, 1.0), WHITE),
    ])
    write("cDragTrackDup.png", 64, 40, [
        (track, ACCENT),
        (arrow_pointer(20, 20, 1.0), WHITE),
        (union(box(42, 3, 46, 19), box(36, 9, 52, 13)), WHITE),
    ])
    # Conversion pointers, hot spot at the top-left corner: the arrow with a sign of the new kind.
    write("cConvSolid.png", 38, 30, [
        (arrow_pointer(2, 2, 0.95), WHITE),
        (box(20, 14, 35, 27), ACCENT),
    ])

    write("cConvGradient.png", 38, 30, [
        (arrow_pointer(2, 2, 0.95), WHITE),
        (box(20, 14, 25, 27), WHITE),
        (box(25, 14, 30, 27), (128, 200, 255)),
        (box(30, 14, 35, 27), ACCENT),
    ])
    write("cConvFlash.png", 38, 30, [
        (arrow_pointer(2, 2, 0.95), WHITE),
        (polygon([(30, 11), (21, 21), (27, 21), (24, 29), (35, 18), (29, 18), (33, 11)]), YELLOW),
    ])


if __name__ == "__main__":
    main()
