#!/usr/bin/env python3
"""Writes the browser page's home-screen icons (web/icon-192.png, web/icon-512.png): a pink
runway narrowing to a star on black, drawn with the sprite generator's rasteriser.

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


def icon(size):
    c = Canvas(size, size)
    c.rect(0, 0, size, size, (0, 0, 0, 255))
    s = size / 192.0
    c.poly([(70 * s, 40 * s), (122 * s, 40 * s), (170 * s, 180 * s), (22 * s, 180 * s)],
           (232, 136, 204, 255))
    c.poly([(92 * s, 40 * s), (100 * s, 40 * s), (112 * s, 180 * s), (80 * s, 180 * s)],
           (255, 230, 245, 255))
    c.star(96 * s, 34 * s, 26 * s, (255, 214, 90, 255))
    return c


def main():
    out = pathlib.Path("web")
    for size in (192, 512):
        canvas = icon(size)
        write_png(out / f"icon-{size}.png", size, size, canvas.pixels())


if __name__ == "__main__":
    main()
