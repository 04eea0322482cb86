#!/usr/bin/env python3
"""Writes the browser page's home-screen icons (web/icon-192.png, web/icon-512.png, and
web/icon-maskable-512.png, whose artwork keeps inside the circle a launcher's mask never cuts): a
pink runway narrowing to a star on black, drawn with the sprite generator's rasteriser.

Run from the repository root: python3 tools/gen_icons.py
"""
import pathlib
import struct
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from gen_sprites import Canvas  # noqa: E402


def write_png(path, w, h, rgba):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgba[y * w * 4:(y + 1) * w * 4]

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


# The artwork, in units of a 192 px icon: the runway's corners and the star (centre, radius).
RUNWAY = [(70, 40), (122, 40), (170, 180), (22, 180)]
STRIPE = [(92, 40), (100, 40), (112, 180), (80, 180)]
STAR = (96, 34, 26)
# The centre of the smallest circle around it: the runway's lower corners and the star's tip are
# equally far from it.
ART_CENTRE = (96, 110)
ART_RADIUS = 102
# A launcher may cut a maskable icon to any shape that holds the circle of 40% of its size around
# the centre; the artwork stays inside with a margin.
MASKABLE_SAFE_RADIUS = 0.4
MASKABLE_ART_RADIUS = 0.37


def icon(size, maskable=False):
    c = Canvas(size, size)
    c.rect(0, 0, size, size, (0, 0, 0, 255))
    if maskable:
        scale = MASKABLE_ART_RADIUS * size / ART_RADIUS
        c.frame(scale, size / 2 - ART_CENTRE[0] * scale, size / 2 - ART_CENTRE[1] * scale)
    else:
        c.frame(size / 192.0)
    c.poly(RUNWAY, (232, 136, 204, 255))
    c.poly(STRIPE, (255, 230, 245, 255))
    c.star(*STAR, (255, 214, 90, 255))
    return c


def main():
    out = pathlib.Path("web")
    for size in (192, 512):
        canvas = icon(size)
        write_png(out / f"icon-{size}.png", size, size, canvas.pixels())
    write_png(out / "icon-maskable-512.png", 512, 512, icon(512, maskable=True).pixels())


if __name__ == "__main__":
    main()
