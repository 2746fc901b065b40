#!/usr/bin/env python3
"""Writes the pictures of the main window into resources/: the start and end handles of the time
ruler (tri02.png, tri01.png) and the shared icons that elements, the device indicator and the device
dialogs draw (alert, locked size, original size, the five device handle states, the two filters and
the battery) and the status bar's view filter (bFilter.png). Shapes and painting come from make-widget-pictures.py. Run it again after changing a
shape."""
import importlib.util
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("widget_pictures", HERE / "make-widget-pictures.py")
w = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(w)

MAGENTA = (255, 0, 204)
AMBER = (255, 190, 40)
DIM = (120, 120, 125)


def rect(x1, y1, x2, y2):
    return lambda x, y: x1 <= x <= x2 and y1 <= y <= y2


def handle(body, mark):
    """A device handle 54 x 38: a rounded plug body on the left, a cable to the right, a state mark."""
    return [
        (w.rounded_rect(4, 9, 34, 29, 5), body),
        (rect(34, 17, 50, 21), body),
    ] + mark


def main():
    # Ruler handles: right triangles 10 x 10, the start one with its upright side on the left.
    w.write("tri02.png", 10, 10, [(w.triangle((0, 0), (0, 10), (10, 10)), MAGENTA)])
    w.write("tri01.png", 10, 10, [(w.triangle((10, 0), (10, 10), (0, 10)), MAGENTA)])

    w.write("alert.png", 28, 26, [
        (w.triangle((14, 1), (27, 25), (1, 25)), AMBER),
        (w.polyline([(14, 8), (14, 16)], 3), (30, 30, 30)),
        (w.disc(14, 21, 1.8), (30, 30, 30)),
    ])
    w.write("iconLockOutlined.png", 24, 24, [
        (w.rounded_frame(4, 10, 20, 22, 2, 2), w.WHITE),
        (w.polyline([(8, 10), (8, 6), (12, 3), (16, 6), (16, 10)], 2), w.WHITE),
    ])
    w.write("iconKeepOriginalSizeOutlined.png", 20, 20, [
        (w.rounded_frame(2, 2, 18, 18, 2, 1.6), w.WHITE),
        (w.polyline([(6, 14), (14, 6)], 1.6), w.WHITE),
        (w.polyline([(10, 6), (14, 6), (14, 10)], 1.6), w.WHITE),
    ])
    w.write("handleUsb.png", 54, 38, handle(w.ACCENT, [(w.polyline([(12, 19), (26, 19)], 2.5), w.WHITE)]))
    w.write("handleRemote.png", 54, 38, handle(w.GREEN, [(w.ring(19, 19, 6, 2), w.WHITE)]))
    w.write("handleWaiting.png", 54, 38, handle(w.GREY, [(w.disc(12 + 7 * i, 19, 2), w.WHITE) for i in range(3)]))
    w.write("handleWarning.png", 54, 38, handle(AMBER, [
        (w.polyline([(19, 12), (19, 21)], 3), (30, 30, 30)),
        (w.disc(19, 25, 1.8), (30, 30, 30)),
    ]))
    w.write("handleNotInRange.png", 54, 38, handle(DIM, [
        (w.polyline([(13, 13), (25, 25)], 2.5), w.RED),
        (w.polyline([(25, 13), (13, 25)], 2.5), w.RED),
    ]))
    w.write("filterUsb.png", 50, 60, [
        (w.rounded_frame(2, 2, 48, 58, 6, 2), w.GREY),
        (w.rounded_rect(17, 10, 33, 34, 3), w.ACCENT),
        (rect(20, 34, 30, 50), w.LIGHT),
    ])
    w.write("filterRemote.png", 50, 60, [
        (w.rounded_frame(2, 2, 48, 58, 6, 2), w.GREY),
        (w.rounded_rect(15, 8, 35, 52, 6), w.GREEN),
        (w.ring(25, 22, 6, 2), w.WHITE),
    ])
    # The status bar's view dropdown: a funnel.
    w.write("bFilter.png", 24, 24, [
        (w.triangle((3, 5), (21, 5), (12, 15)), w.WHITE),
        (rect(10, 13, 14, 21), w.WHITE),
    ])
    w.write("serviceBattery.png", 42, 22, [
        (w.rounded_frame(1, 2, 37, 20, 3, 2), w.WHITE),
        (rect(37, 8, 41, 14), w.WHITE),
        (rect(5, 6, 26, 16), w.GREEN),
    ])


if __name__ == "__main__":
    main()
