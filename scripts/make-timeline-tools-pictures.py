#!/usr/bin/env python3
"""Writes the pictures of the timeline tools bar into resources/: stop, undo, redo, zoom out and zoom
in (bStop.png, bUndo.png, bRedo.png, bMinus.png, bPlus.png) and the brightness sign of the brightness
menu (iconBrightness.png), white on transparent so that the buttons can tint them. Play and pause come
from make-preview-pictures.py. Run it again after changing a shape."""
import importlib.util
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("widget_pictures", HERE / "make-widget-pictures.py")
w = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(w)

SIZE = 24


def rect(x1, y1, x2, y2):
    return lambda x, y: x1 <= x <= x2 and y1 <= y <= y2


def main():
    w.write("bStop.png", SIZE, SIZE, [(rect(6, 6, 18, 18), w.WHITE)])
    # A curved arrow: an open arc with a head, pointing left (undo) or right (redo).
    w.write("bUndo.png", SIZE, SIZE, [
        (w.polyline([(6, 9), (15, 9), (19, 12), (19, 16), (15, 19), (9, 19)], 2.5), w.WHITE),
        (w.triangle((2, 9), (8, 4), (8, 14)), w.WHITE),
    ])
    w.write("bRedo.png", SIZE, SIZE, [
        (w.polyline([(18, 9), (9, 9), (5, 12), (5, 16), (9, 19), (15, 19)], 2.5), w.WHITE),
        (w.triangle((22, 9), (16, 4), (16, 14)), w.WHITE),
    ])
    w.write("bMinus.png", SIZE, SIZE, [(rect(4, 10.5, 20, 13.5), w.WHITE)])
    w.write("bPlus.png", SIZE, SIZE, [(rect(4, 10.5, 20, 13.5), w.WHITE), (rect(10.5, 4, 13.5, 20), w.WHITE)])
    w.write("iconBrightness.png", SIZE, SIZE, [
        (w.disc(12, 12, 4.5), w.WHITE),
        (w.rays(12, 12, 7, 10.5, 8, 1.8), w.WHITE),
    ])


if __name__ == "__main__":
    main()
