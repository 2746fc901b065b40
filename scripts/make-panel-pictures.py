#!/usr/bin/env python3
"""Writes the pictures of the option panels into resources/: the two-arrow colour swap button and
the closed and open padlock of the lock-sizing toggle. Drawn with the shapes and the painter of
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


def main():
    # Swap button: 32 x 32, drawn into 16 x 16 points (20 x 20 with a 2-point inset).
    wp.write("bSwapCols.png", 32, 32, swap_arrows(32))
    # Lock toggle: 28 x 28, drawn into 14 x 14 points (22 x 20 with a 4 by 3 inset).
    wp.write("iconLockLocked.png", 28, 28, padlock(28, 28, False))
    wp.write("iconLockUnlocked.png", 28, 28, padlock(28, 28, True))


if __name__ == "__main__":
    main()
