#!/usr/bin/env python3
"""Writes the twelve instruction pictures of the firmware update wizard into resources/fwUpdater/.

Each picture is drawn at twice the size at which its page shows it (the remote's picture is 432 x 712
and shown at 216 x 356), so it stays sharp on displays with a content scale of 2 and is halved evenly
on others. Lines are at least 6 pixels wide and labels 36 pixels high, so that they read at half size
in the 800 x 500 update window.

What each one shows is what its page asks the user to do: the remote with the buttons 1 and 4 and its
power button marked and the steps numbered as on the page, the ten clicks of a prop's button, the
distance to keep, and the five steps after a boot loader update. Shapes are signed distance functions,
anti-aliased by their distance at each pixel centre and painted only inside their bounding boxes.
RGBA on a transparent background. Run it again after changing a picture."""
import importlib.util
import math
import pathlib

from pngfile import png

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("widget_pictures", HERE / "make-widget-pictures.py")
wp = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(wp)

OUT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "fwUpdater"

BODY = (196, 200, 208)
BODY_EDGE = (120, 124, 134)
KEY = (84, 88, 98)
INK = (235, 236, 240)
DARK = (34, 34, 38)
MARK = (255, 176, 48)  # what the user presses, and the step numbers
RED = (222, 64, 52)
BLUE = (52, 152, 255)
GREEN = (64, 214, 112)
DIM = (110, 112, 120)
SCREEN = (70, 100, 140)


# ---- signed distances: negative inside, in pixels ----

seg_dist = wp.segment_distance


class Shape:
    """A signed distance function with the box outside of which it is farther than one pixel."""

    def __init__(self, sdf, box):
        self.sdf = sdf
        self.box = box

    def __or__(self, other):
        a, b = self, other
        return Shape(lambda x, y: min(a.sdf(x, y), b.sdf(x, y)),
                     (min(a.box[0], b.box[0]), min(a.box[1], b.box[1]),
                      max(a.box[2], b.box[2]), max(a.box[3], b.box[3])))

    def __sub__(self, other):
        a, b = self, other
        return Shape(lambda x, y: max(a.sdf(x, y), -b.sdf(x, y)), a.box)


def disc(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r, w):
    return Shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2,
                 (cx - r - w, cy - r - w, cx + r + w, cy + r + w))


def box(x1, y1, x2, y2, r=0.0):
    cx, cy, hx, hy = (x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2 - r, (y2 - y1) / 2 - r

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return Shape(sdf, (x1, y1, x2, y2))


def frame(x1, y1, x2, y2, r, w):
    return box(x1, y1, x2, y2, r) - box(x1 + w, y1 + w, x2 - w, y2 - w, max(r - w, 0))


def stroke(points, w):
    # A segment of no length has no direction; its round end is drawn by its neighbours or by a disc.
    segs = [(a, b) for a, b in zip(points, points[1:]) if a != b]
    if not segs:
        return disc(points[0][0], points[0][1], w / 2)
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    h = w / 2
    return Shape(lambda x, y: min(seg_dist(x, y, *a, *b) for a, b in segs) - h,
                 (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h))


def polygon(points):
    n = len(points)

    def sdf(x, y):
        d = min(seg_dist(x, y, *points[i], *points[(i + 1) % n]) for i in range(n))
        inside = False
        j = n - 1
        for i in range(n):
            (xi, yi), (xj, yj) = points[i], points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return -d if inside else d
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def arc_points(cx, cy, r, a1, a2, steps=24):
    """Points on a circle from angle a1 to a2 in degrees, 0 at the top, clockwise."""
    return [(cx + r * math.sin(math.radians(a1 + (a2 - a1) * i / steps)),
             cy - r * math.cos(math.radians(a1 + (a2 - a1) * i / steps))) for i in range(steps + 1)]


def arrow(ax, ay, bx, by, w, head):
    """A stroke from a to b with a filled head at b."""
    ang = math.atan2(by - ay, bx - ax)
    ex, ey = bx - head * 0.8 * math.cos(ang), by - head * 0.8 * math.sin(ang)
    left = (bx - head * math.cos(ang) + head * 0.6 * math.sin(ang), by - head * math.sin(ang) - head * 0.6 * math.cos(ang))
    right = (bx - head * math.cos(ang) - head * 0.6 * math.sin(ang), by - head * math.sin(ang) + head * 0.6 * math.cos(ang))
    return stroke([(ax, ay), (ex, ey)], w) | polygon([(bx, by), left, right])


def power_sign(cx, cy, r, w):
    return stroke(arc_points(cx, cy, r, 40, 320), w) | stroke([(cx, cy - r - w * 0.3), (cx, cy - r * 0.1)], w)


def rays(cx, cy, r1, r2, count, w, start=0.0):
    out = None
    for i in range(count):
        a = math.radians(start + i * 360.0 / count)
        s = stroke([(cx + r1 * math.sin(a), cy - r1 * math.cos(a)), (cx + r2 * math.sin(a), cy - r2 * math.cos(a))], w)
        out = s if out is None else out | s
    return out


# ---- a stroke font: each glyph is polylines in a box 0.6 wide and 1 high, y downwards ----

def _arc(cx, cy, rx, ry, a1, a2, steps=10):
    return [(cx + rx * math.sin(math.radians(a1 + (a2 - a1) * i / steps)),
             cy - ry * math.cos(math.radians(a1 + (a2 - a1) * i / steps))) for i in range(steps + 1)]


GLYPHS = {
    "0": [_arc(0.3, 0.5, 0.28, 0.48, 0, 360, 24)],
    "1": [[(0.12, 0.2), (0.34, 0.02), (0.34, 1.0)], [(0.12, 1.0), (0.54, 1.0)]],
    "2": [_arc(0.3, 0.28, 0.26, 0.26, -80, 120, 12) + [(0.04, 1.0), (0.58, 1.0)]],
    "3": [_arc(0.3, 0.26, 0.24, 0.24, -70, 180, 12), _arc(0.3, 0.74, 0.27, 0.26, 0, 250, 12)],
    "4": [[(0.46, 1.0), (0.46, 0.02), (0.02, 0.7), (0.6, 0.7)]],
    "5": [[(0.54, 0.02), (0.1, 0.02), (0.06, 0.45)] + _arc(0.3, 0.68, 0.28, 0.32, -60, 230, 14)],
    "6": [_arc(0.3, 0.7, 0.27, 0.3, 0, 360, 20), [(0.04, 0.66), (0.16, 0.3), (0.42, 0.02)]],
    "7": [[(0.02, 0.02), (0.58, 0.02), (0.22, 1.0)]],
    "8": [_arc(0.3, 0.26, 0.23, 0.24, 0, 360, 18), _arc(0.3, 0.74, 0.28, 0.26, 0, 360, 18)],
    "9": [_arc(0.3, 0.3, 0.27, 0.3, 0, 360, 20), [(0.56, 0.34), (0.44, 0.7), (0.18, 1.0)]],
    "x": [[(0.06, 0.38), (0.54, 1.0)], [(0.54, 0.38), (0.06, 1.0)]],
    "c": [_arc(0.32, 0.69, 0.27, 0.31, 40, -220, 14)],
    "m": [[(0.02, 1.0), (0.02, 0.38)], [(0.02, 0.56)] + _arc(0.17, 0.56, 0.15, 0.16, -90, 90, 6) + [(0.32, 1.0)],
          [(0.32, 0.56)] + _arc(0.47, 0.56, 0.15, 0.16, -90, 90, 6) + [(0.62, 1.0)]],
    "s": [_arc(0.3, 0.53, 0.2, 0.15, 70, -180, 8) + _arc(0.3, 0.84, 0.22, 0.16, 0, 250, 8)],
    "a": [_arc(0.3, 0.72, 0.24, 0.28, 0, 360, 16), [(0.54, 0.4), (0.54, 1.0)]],
    "O": [_arc(0.3, 0.5, 0.3, 0.48, 0, 360, 24)],
    "N": [[(0.04, 1.0), (0.04, 0.0), (0.56, 1.0), (0.56, 0.0)]],
    "F": [[(0.54, 0.0), (0.06, 0.0), (0.06, 1.0)], [(0.06, 0.48), (0.44, 0.48)]],
    "U": [[(0.04, 0.0)] + _arc(0.3, 0.72, 0.26, 0.28, -90, -270, 12) + [(0.56, 0.0)]],
    "S": [_arc(0.3, 0.26, 0.26, 0.24, 60, -180, 10) + _arc(0.3, 0.74, 0.28, 0.26, 0, 240, 10)],
    "B": [[(0.06, 0.48), (0.06, 0.0), (0.34, 0.0)] + _arc(0.32, 0.24, 0.22, 0.24, 0, 180, 8) + [(0.06, 0.48), (0.36, 0.48)]
          + _arc(0.34, 0.74, 0.24, 0.26, 0, 180, 8) + [(0.06, 1.0), (0.06, 0.48)]],
    "/": [[(0.5, 0.0), (0.1, 1.0)]],
    "<": [[(0.56, 0.3), (0.04, 0.62), (0.56, 0.94)]],
    " ": [],
}


def text(s, x, y, height, w=None, align="left"):
    """A label whose top-left corner (left) or top centre (centre) is at (x, y)."""
    w = w or max(4.0, height * 0.13)
    advance = height * 0.78
    width = advance * len(s) - height * 0.18
    if align == "centre":
        x -= width / 2
    out = None
    for i, ch in enumerate(s):
        for line in GLYPHS[ch]:
            pts = [(x + i * advance + px * height, y + py * height) for px, py in line]
            st = stroke(pts, w)
            out = st if out is None else out | st
    return out


# ---- painting ----

def paint(width, height, layers):
    """Layers are (shape, colour) pairs, later over earlier, colour (r, g, b) or (r, g, b, a)."""
    acc = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
    for shape, colour in layers:
        if shape is None:
            continue
        r, g, b = colour[:3]
        alpha = colour[3] / 255 if len(colour) > 3 else 1.0
        x1, y1, x2, y2 = shape.box
        for py in range(max(0, int(y1) - 2), min(height, int(math.ceil(y2)) + 2)):
            row = py * width
            for px in range(max(0, int(x1) - 2), min(width, int(math.ceil(x2)) + 2)):
                cov = 0.5 - shape.sdf(px + 0.5, py + 0.5)
                if cov <= 0:
                    continue
                a = (1.0 if cov >= 1 else cov) * alpha
                p = acc[row + px]
                k = 1 - a
                p[0] = r * a + p[0] * k
                p[1] = g * a + p[1] * k
                p[2] = b * a + p[2] * k
                p[3] = a + p[3] * k
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r, g, b, a = acc[py * width + px]
            if a <= 0:
                row += [0, 0, 0, 0]
            else:
                row += [min(255, round(r / a)), min(255, round(g / a)), min(255, round(b / a)), round(255 * a)]
        rows.append(row)
    return rows


def write(name, width, height, layers):
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / name).write_bytes(png(width, height, paint(width, height, layers)))
    print("wrote", (OUT / name).relative_to(OUT.parent.parent))


# ---- parts ----

def badge(cx, cy, digit, r=26):
    """A step number: a filled marker-coloured disc with the digit in dark ink."""
    h = r * 1.25
    return [(disc(cx, cy, r), MARK), (text(digit, cx, cy - h / 2, h, w=6, align="centre"), DARK)]


def remote(cx, top, scale=1.0, marked=False, led_on=False):
    """The remote controller, upright: power button at the top, status light, six number keys in two
    columns (1 2 / 3 4 / 5 6), the USB socket at the bottom. Returns the layers and the centres of the
    power button, the keys and the socket."""
    s = scale
    w, h = 200 * s, 470 * s
    x1, y1 = cx - w / 2, top
    layers = [(box(x1, y1, x1 + w, y1 + h, 40 * s), BODY), (frame(x1, y1, x1 + w, y1 + h, 40 * s, 5 * s), BODY_EDGE)]
    power = (cx + 44 * s, y1 + 62 * s)
    layers += [(disc(*power, 26 * s), RED), (power_sign(power[0], power[1], 12 * s, 5 * s), INK)]
    led = (cx - 48 * s, y1 + 62 * s)
    layers.append((disc(*led, 12 * s), BLUE if led_on else DIM))
    if led_on:
        layers.append((rays(led[0], led[1], 20 * s, 34 * s, 8, 5 * s, 22.5), BLUE))
    keys = {}
    for i in range(6):
        col, row = i % 2, i // 2
        kx, ky = cx + (-44 if col == 0 else 44) * s, y1 + (150 + row * 92) * s
        keys[i + 1] = (kx, ky)
        hot = marked and i + 1 in (1, 4)
        layers.append((box(kx - 34 * s, ky - 32 * s, kx + 34 * s, ky + 32 * s, 12 * s), MARK if hot else KEY))
        layers.append((text(str(i + 1), kx, ky - 17 * s, 34 * s, w=5 * s, align="centre"), DARK if hot else INK))
    socket = (cx, y1 + h)
    layers.append((box(cx - 26 * s, y1 + h - 16 * s, cx + 26 * s, y1 + h, 4 * s), DARK))
    return layers, {"power": power, "keys": keys, "socket": socket, "led": led}


def laptop(x, y, w=200):
    """A laptop whose base's front left corner is at (x, y + 0.72 w); its USB port is on the right."""
    h = w * 0.62
    layers = [
        (box(x + w * 0.08, y, x + w * 0.92, y + h, 10), BODY),
        (box(x + w * 0.13, y + 10, x + w * 0.87, y + h - 10, 4), SCREEN),
        (polygon([(x, y + h + 26), (x + w * 0.06, y + h), (x + w * 0.94, y + h), (x + w, y + h + 26)]), BODY),
    ]
    return layers, (x + w, y + h + 12)


def cable(points):
    return [(stroke(points, 10), DIM)]


def plug(x, y, horizontal=True):
    if horizontal:
        return [(box(x - 30, y - 13, x, y + 13, 4), BODY_EDGE), (box(x, y - 8, x + 16, y + 8, 2), INK)]
    return [(box(x - 13, y, x + 13, y + 30, 4), BODY_EDGE), (box(x - 8, y - 16, x + 8, y, 2), INK)]


def staff(cx, cy, h=300, lit=None, dark=False):
    """A stick prop with lit sections and its button near the bottom end; `lit` is the light colour."""
    w = h * 0.16
    y1, y2 = cy - h / 2, cy + h / 2
    layers = [(box(cx - w / 2, y1, cx + w / 2, y2, w / 2), BODY)]
    for i in range(4):
        sy = y1 + h * 0.08 + i * h * 0.17
        col = DIM if dark or lit is None else lit
        layers.append((box(cx - w / 2 + 7, sy, cx + w / 2 - 7, sy + h * 0.12, 6), col))
    button = (cx, y2 - h * 0.13)
    layers.append((disc(*button, w * 0.26), KEY))
    if lit and not dark:
        layers.append((rays(cx, cy - h * 0.1, w * 0.9, w * 1.5, 10, 6, 18), lit))
    return layers, button


def ball(cx, cy, r=70, lit=None, dark=False):
    """A ball prop on its handle: the handle with the button and the USB socket on top."""
    layers = [
        (stroke([(cx, cy - r - 70), (cx, cy - r)], 8), DIM),
        (box(cx - 26, cy - r - 130, cx + 26, cy - r - 60, 10), BODY),
        (disc(cx, cy, r), BODY),
        (disc(cx, cy, r * 0.72), DIM if dark or lit is None else lit),
    ]
    button = (cx, cy - r - 95)
    layers.append((disc(*button, 11), KEY))
    if lit and not dark:
        layers.append((rays(cx, cy, r + 14, r + 40, 12, 6, 15), lit))
    return layers, button, (cx, cy - r - 130)


def cube_prop(cx, cy, s=90, lit=None):
    """The cube: a front face, a top and a side, its button on the front, lights on its faces."""
    f = s * 0.32
    layers = [
        (polygon([(cx - s, cy - s + f), (cx - s + f, cy - s), (cx + s, cy - s), (cx + s - f, cy - s + f)]), BODY_EDGE),
        (polygon([(cx + s - f, cy - s + f), (cx + s, cy - s), (cx + s, cy + s - f), (cx + s - f, cy + s)]), DIM),
        (box(cx - s, cy - s + f, cx + s - f, cy + s, 6), BODY),
    ]
    fx, fy = cx - f / 2, cy + f / 2
    for dx in (-1, 1):
        for dy in (-1, 1):
            layers.append((disc(fx + dx * s * 0.36, fy + dy * s * 0.36 - 12, s * 0.14), lit or DIM))
    button = (fx, fy + s * 0.62)
    layers.append((disc(*button, 12), KEY))
    if lit:
        layers.append((rays(fx, fy - 12, s * 1.05, s * 1.3, 12, 6, 15), lit))
    return layers, button


def clicks(bx, by, down=False):
    """A button clicked ten times: two rings round it, an arrow pointing at it from the upper right (or
    the lower right) and the count "x10" at the arrow's tail."""
    dy = 1 if down else -1
    tx, ty = bx + 74, by + dy * 44
    layers = [(ring(bx, by, 22, 6), MARK), (ring(bx, by, 36, 4), MARK + (150,))]
    layers += [(arrow(tx, ty, bx + 30, by + dy * 12, 7, 20), MARK)]
    layers += [(text("x10", tx + 4, ty - (44 if not down else 6), 44), MARK)]
    return layers


def press_hold(bx, by, frm=(92, -56)):
    """A button pressed and held: a thick ring and an arrow from the offset `frm`."""
    fx, fy = frm
    L = math.hypot(fx, fy)
    return [(ring(bx, by, 34, 7), MARK), (arrow(bx + fx, by + fy, bx + fx * 40 / L, by + fy * 40 / L, 7, 22), MARK)]


def then_arrow(x, y):
    return [(arrow(x - 28, y, x + 28, y, 8, 24), INK)]


# ---- the pictures ----

def picture_remote():
    """Picture 0: starting the remote in its boot loader (432 x 712): hold 1 and 4 (1), click the power
    button (2), the blue light blinks (3), attach the USB cable (4)."""
    layers, at = remote(216, 70, 1.0, marked=True, led_on=True)
    k1, k4 = at["keys"][1], at["keys"][4]
    layers += [(ring(*k1, 50, 6), MARK), (ring(*k4, 50, 6), MARK)]
    layers += badge(k1[0] - 90, k1[1] - 10, "1") + badge(k4[0] + 90, k4[1] + 10, "1")
    layers += press_hold(*at["power"]) + badge(at["power"][0] + 104, at["power"][1] - 30, "2")
    layers += badge(at["led"][0] - 76, at["led"][1] - 26, "3")
    sx, sy = at["socket"]
    layers += [(stroke([(sx, sy + 56), (sx, sy + 130)], 10), DIM)] + plug(sx, sy + 30, horizontal=False)
    layers += [(arrow(sx + 60, sy + 96, sx + 20, sy + 40, 7, 20), MARK)] + badge(sx + 96, sy + 100, "4")
    return layers


def picture_success():
    c = 50
    return [(disc(c, c, 44), GREEN), (stroke([(28, 52), (44, 67), (73, 35)], 10), INK)]


def picture_failed():
    c = 50
    return [(disc(c, c, 44), RED), (stroke([(33, 33), (67, 67)], 10), INK), (stroke([(67, 33), (33, 67)], 10), INK)]


def computer_and_remote(computer, remote_at, route):
    """A laptop (x, y, width) and the remote (centre x, top, scale) joined by a cable from the laptop's
    port to the remote's socket along route(port, socket). Returns the layers, the port and the socket."""
    layers, port = laptop(*computer)
    r_layers, at = remote(*remote_at)
    layers += r_layers + cable(route(port, at["socket"]))
    return layers, port, at["socket"]


def picture_remote_connect():
    """Picture 3 (532 x 272): the computer and the remote on a USB cable, arrows at both plugs."""
    layers, (px, py), (sx, sy) = computer_and_remote(
        (14, 50, 210), (440, 8, 0.42),
        lambda p, s: [(p[0] + 46, p[1]), (300, p[1]), (300, 252), (s[0], 252), (s[0], s[1] + 42)])
    layers += plug(px + 30, py) + plug(sx, sy + 14, horizontal=False)
    layers += [(arrow(px + 86, py - 62, px + 40, py - 20, 7, 20), MARK)]
    layers += [(arrow(sx - 86, sy - 10, sx - 26, sy + 22, 7, 20), MARK)]
    layers += [(text("USB", 70, 222, 38), INK)]
    return layers


def picture_remote_turn_on():
    """Picture 4 (424 x 244): the remote's power button held for one second."""
    layers, at = remote(100, 20, 0.42)
    p = at["power"]
    layers += press_hold(*p, frm=(100, 20))
    # A clock face with one second marked, and "1 s".
    cx, cy = 310, 100
    layers += [(ring(cx, cy, 58, 7), INK), (stroke(arc_points(cx, cy, 44, 0, 60, 8), 12), MARK),
               (stroke([(cx, cy), (cx, cy - 40)], 6), INK), (stroke([(cx, cy), (cx + 34, cy - 20)], 6), INK)]
    layers += [(text("1 s", cx, cy + 78, 44, align="centre"), MARK)]
    return layers


def picture_unit_turn_on():
    """Picture 5 (460 x 380): a prop's button clicked ten times, then it flashes green."""
    layers, button = staff(110, 190, 320)
    layers += clicks(*button)
    layers += then_arrow(262, 190)
    l2, _ = staff(370, 190, 320, lit=GREEN)
    return layers + l2


def picture_unit_move_closer():
    """Picture 6 (908 x 308): computer, cable and remote, the prop at most 15 cm from the remote."""
    layers, _, _ = computer_and_remote(
        (10, 80, 230), (400, 30, 0.52),
        lambda p, s: [(p[0] + 30, p[1]), (310, p[1]), (310, s[1] + 22), (s[0], s[1] + 22), s])
    s_layers, _ = staff(800, 154, 250, lit=GREEN)
    layers += s_layers
    # The distance: a measuring line between the remote and the prop.
    y = 154
    layers += [(arrow(620, y, 470, y, 6, 20), MARK), (arrow(620, y, 770, y, 6, 20), MARK)]
    layers += [(stroke([(462, y - 40), (462, y + 40)], 5), MARK), (stroke([(778, y - 40), (778, y + 40)], 5), MARK)]
    layers += [(text("max 15cm", 596, y - 76, 44, align="centre"), MARK)]
    return layers


def after_bootloader(prop):
    """Pictures 7 and 9 (1036 x 230): 1 turn the prop OFF and ON, 2 it blinks blue while it updates,
    3 it turns off, 4 turn it ON again, 5 it is ready."""
    layers = []
    xs = [100, 310, 520, 730, 940]
    for i, x in enumerate(xs):
        cy = 124
        if prop == "staff":
            lit = {1: BLUE, 4: GREEN}.get(i)
            l, button = staff(x, cy, 180, lit=lit, dark=i in (0, 2, 3))
        else:
            lit = {1: BLUE, 4: GREEN}.get(i)
            l, button, _ = ball(x, cy + 40, 42, lit=lit, dark=i in (0, 2, 3))
        layers += l
        if i in (0, 3):
            layers += [(ring(*button, 20, 5), MARK), (power_sign(x + 58, 44, 18, 6), MARK)]
        if i == 2:
            layers += [(text("OFF", x + 52, 30, 30), DIM)]
        if i == 4:
            layers += [(stroke([(x + 38, 44), (x + 52, 58), (x + 78, 28)], 8), GREEN)]
        layers += badge(x - 58, 30, str(i + 1), r=22)
        if i < 4:
            layers += then_arrow(x + 105, 124)
    return layers


def picture_qpoi_turn_on():
    """Picture 8 (588 x 248): a QPOI prop's button held (1) while its USB cable is plugged in (2)."""
    layers, _ = laptop(16, 40, 150)
    l, button, _ = ball(400, 186, 50)
    layers += l
    # The socket is on the handle's left side, level with its top.
    sx, sy = 374, 30
    layers += cable([(182, 145), (250, 145), (250, sy), (sx - 46, sy)]) + plug(sx - 16, sy)
    layers += [(arrow(sx - 70, sy + 60, sx - 30, sy + 18, 7, 20), MARK)] + badge(sx - 100, sy + 78, "2")
    layers += press_hold(*button, frm=(100, 10)) + badge(button[0] + 130, button[1] + 46, "1")
    return layers


def picture_qpoi_bootmode():
    """Picture 10 (616 x 356): a QPOI prop's button clicked ten times, then its lights flash green."""
    layers, button, _ = ball(140, 250, 70)
    layers += clicks(*button, down=True)
    layers += then_arrow(320, 250)
    l2, _, _ = ball(470, 250, 70, lit=GREEN)
    return layers + l2


def picture_cube_bootmode():
    """Picture 11 (616 x 356): the cube's button clicked ten times, then its lights flash green."""
    layers, button = cube_prop(140, 170)
    layers += clicks(*button, down=True)
    layers += then_arrow(320, 170)
    l2, _ = cube_prop(478, 170, lit=GREEN)
    return layers + l2


def main():
    write("ufwimgRemote.png", 432, 712, picture_remote())
    write("ufwimgSuccess.png", 100, 100, picture_success())
    write("ufwimgFailed.png", 100, 100, picture_failed())
    write("ufwimgRemoteConnect.png", 532, 272, picture_remote_connect())
    write("ufwimgRemoteTurnOn.png", 424, 244, picture_remote_turn_on())
    write("ufwimgUnitTurnOn.png", 460, 380, picture_unit_turn_on())
    write("ufwimgUnitMoveCloser.png", 908, 308, picture_unit_move_closer())
    write("ufwimgUnitAfterBouper.png", 1036, 230, after_bootloader("staff"))
    write("ufwimgQpoiTurnOn.png", 588, 248, picture_qpoi_turn_on())
    write("ufwimgQpoiAfterBouper.png", 1036, 230, after_bootloader("ball"))
    write("ufwimgQpoiBootmode.png", 616, 356, picture_qpoi_bootmode())
    write("ufwimgCubeBootmode.png", 616, 356, picture_cube_bootmode())


if __name__ == "__main__":
    main()
