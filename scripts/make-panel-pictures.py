#!/usr/bin/env python3
"""Writes the pictures of the option panels into resources/: the two-arrow colour swap button and
the closed and open padlock of the lock-sizing toggle, the section reset arrow and the
keep-original-size mark of the image panel. Drawn with the shapes and the painter of
make-widget-pictures.py (white on transparent, anti-aliased). Run it again after changing a shape."""
import importlib.util
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("widget_pictures", HERE / "make-widget-pictures.py")
wp = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(wp)

WHITE = wp.WHITE


def swap_arrows(s):
    """Two opposed arrows: one along the top pointing right, one along the bottom pointing left."""
    w = 0.1 * s
    return [
        (wp.polyline([(0.15 * s, 0.32 * s), (0.8 * s, 0.32 * s)], w), WHITE),
        (wp.triangle((0.9 * s, 0.32 * s), (0.68 * s, 0.16 * s), (0.68 * s, 0.48 * s)), WHITE),
        (wp.polyline([(0.2 * s, 0.68 * s), (0.85 * s, 0.68 * s)], w), WHITE),
        (wp.triangle((0.1 * s, 0.68 * s), (0.32 * s, 0.52 * s), (0.32 * s, 0.84 * s)), WHITE),
    ]


def padlock(w, h, open_):
    """A padlock body with its shackle; the open one has the shackle lifted and swung to the left."""
    body = wp.rounded_rect(0.14 * w, 0.45 * h, 0.86 * w, 0.97 * h, 0.1 * w)
    stroke = 0.13 * w
    if open_:
        shackle = [(0.68 * w, 0.45 * h), (0.68 * w, 0.28 * h), (0.5 * w, 0.1 * h), (0.3 * w, 0.14 * h),
                   (0.2 * w, 0.3 * h)]
    else:
        shackle = [(0.3 * w, 0.45 * h), (0.3 * w, 0.26 * h), (0.5 * w, 0.1 * h), (0.7 * w, 0.26 * h),
                   (0.7 * w, 0.45 * h)]
    return [(wp.polyline(shackle, stroke), WHITE), (body, WHITE)]


def reset_arrow(s):
    """An almost closed circular arrow turning clockwise, its head at the top."""
    import math
    cx = cy = 0.5 * s
    r = 0.32 * s
    points = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
              for a in range(-60, 240, 10)]
    head = points[0]
    return [
        (wp.polyline(points, 0.11 * s), WHITE),
        (wp.triangle((head[0] + 0.16 * s, head[1] - 0.02 * s), (head[0] - 0.08 * s, head[1] - 0.14 * s),
                     (head[0] - 0.04 * s, head[1] + 0.14 * s)), WHITE),
    ]


def keep_original_size(w, h):
    """A picture frame with a one-to-one mark: two bars either side of a colon."""
    return [
        (wp.rounded_frame(0.06 * w, 0.08 * h, 0.94 * w, 0.92 * h, 0.08 * w, 0.08 * w), WHITE),
        (wp.polyline([(0.3 * w, 0.3 * h), (0.3 * w, 0.7 * h)], 0.1 * w), WHITE),
        (wp.polyline([(0.7 * w, 0.3 * h), (0.7 * w, 0.7 * h)], 0.1 * w), WHITE),
        (wp.disc(0.5 * w, 0.4 * h, 0.05 * w), WHITE),
        (wp.disc(0.5 * w, 0.6 * h, 0.05 * w), WHITE),
    ]


def main():
    # Swap button: 32 x 32, drawn into 16 x 16 points (20 x 20 with a 2-point inset).
    wp.write("bSwapCols.png", 32, 32, swap_arrows(32))
    # Lock toggle: 28 x 28, drawn into 14 x 14 points (22 x 20 with a 4 by 3 inset).
    wp.write("iconLockLocked.png", 28, 28, padlock(28, 28, False))
    wp.write("iconLockUnlocked.png", 28, 28, padlock(28, 28, True))
    # Section reset button: 28 x 28, drawn into 14 x 14 points (20 x 20 with a 3-point inset).
    wp.write("bReset.png", 28, 28, reset_arrow(28))
    # Keep-original toggle: 28 x 28, drawn into 14 x 14 points (24 x 20 with a 5 by 3 inset).
    wp.write("iconKeepOriginalSize.png", 28, 28, keep_original_size(28, 28))


if __name__ == "__main__":
    main()
