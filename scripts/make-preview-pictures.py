#!/usr/bin/env python3
"""Writes the two pictures of the preview's play toggle into resources/: a play triangle
(bPlay.png) and a pause sign (bPause.png), white on transparent so that the toggle can tint them.
Edges are anti-aliased by sampling each pixel SUB x SUB times. Run it again after changing a shape."""
import importlib.util
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
shapes = importlib.util.spec_from_file_location("widget_pictures", HERE / "make-widget-pictures.py")
widgets = importlib.util.module_from_spec(shapes)
shapes.loader.exec_module(widgets)

WHITE = (255, 255, 255)
SIZE = 24


def main():
    widgets.write("bPlay.png", SIZE, SIZE, [(widgets.triangle((6, 3), (21, 12), (6, 21)), WHITE)])
    widgets.write("bPause.png", SIZE, SIZE, [
        (widgets.rounded_rect(5, 3, 10, 21, 1), WHITE),
        (widgets.rounded_rect(14, 3, 19, 21, 1), WHITE),
    ])


if __name__ == "__main__":
    main()
