#!/usr/bin/env python3
"""Writes the pictures of the device service dialog into resources/: the firmware update button, an
upward arrow standing on a bar, white on transparent so that the button tints it. Drawn with the
shapes and the painter of make-widget-pictures.py. Run it again after changing a shape."""
import importlib.util
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("widget_pictures", HERE / "make-widget-pictures.py")
wp = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(wp)


def update_arrow(s):
    """An arrow pointing up with a bar under it, in an s x s square."""
    return [
        (wp.triangle((0.5 * s, 0.06 * s), (0.14 * s, 0.46 * s), (0.86 * s, 0.46 * s)), wp.WHITE),
        (wp.polyline([(0.5 * s, 0.4 * s), (0.5 * s, 0.72 * s)], 0.2 * s), wp.WHITE),
        (wp.polyline([(0.16 * s, 0.88 * s), (0.84 * s, 0.88 * s)], 0.12 * s), wp.WHITE),
    ]


def main():
    wp.write("bUpdate.png", 36, 36, update_arrow(36))


if __name__ == "__main__":
    main()
