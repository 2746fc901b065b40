#!/usr/bin/env python3
"""Writes resources/defaultLib.zip: the pictures of the default image library, unpacked into the
library folder the first time it is opened. Each is a 200 px high pattern drawn here (stripes,
gradients, a checkerboard, waves, dots), written as PNG with the standard library only, stored flat in
the archive. Run it again after changing a pattern."""
import colorsys
import math
import pathlib
import struct
import zipfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE.parent / "resources" / "defaultLib.zip"
H = 200


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def rgb(h, s=1.0, v=1.0):
    return tuple(int(round(c * 255)) for c in colorsys.hsv_to_rgb(h % 1.0, s, v))


def rainbow(x, y):
    return rgb(x / 400)


def stripes(x, y):
    return (255, 255, 255) if (y // 20) % 2 == 0 else (0, 90, 255)


def checker(x, y):
    return (255, 40, 160) if ((x // 25) + (y // 25)) % 2 == 0 else (0, 0, 0)


def waves(x, y):
    centre = H / 2 + math.sin(x / 30) * 60
    return rgb(0.55 + x / 2000) if abs(y - centre) < 18 else (0, 0, 0)


def dots(x, y):
    dx, dy = x % 50 - 25, y % 50 - 25
    return rgb((x // 50) / 8) if dx * dx + dy * dy < 144 else (0, 0, 0)


def fire(x, y):
    t = y / (H - 1)
    return (255, int(255 * t * t), int(80 * t ** 4))


PICTURES = [
    ("Rainbow.png", 400, rainbow),
    ("Stripes.png", 200, stripes),
    ("Checker.png", 200, checker),
    ("Waves.png", 400, waves),
    ("Dots.png", 400, dots),
    ("Fire.png", 100, fire),
]


def main():
    with zipfile.ZipFile(OUT, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, width, pattern in PICTURES:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, png(width, H, pattern))
    print("wrote", OUT.relative_to(HERE.parent))


if __name__ == "__main__":
    main()
