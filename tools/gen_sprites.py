"""Draws every sprite and texture under content/ from code: the nations'
flags of nations.py (Flags/FlagNN.png, 48x32), one 96x96 pictogram per outfit item
(ObjSprite/<item name>.png, names read from Data/ExcelLoadData.asset.json so
files and catalogue always agree), the small UI pieces (UI/*.png), the floor
pattern tiles and the pixel-font score digits (Textures/*.png). Shapes are
filled by scanline on a 3x supersampled RGBA canvas and box-filtered down, so
edges are smooth without any image library; item colours come from a colour
word in the name when there is one and otherwise from an even hue spread along
the row. Everything is deterministic: rerunning rewrites identical files.
Standard library only (zlib/struct for PNG).
"""

import colorsys
import json
import math
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nations import NATIONS  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
SS = 3

# ---------------------------------------------------------------- PNG output


def write_png(rel, w, h, rgba):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    raw = bytearray()
    stride = w * 4
    for y in range(h):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- canvas


class Canvas:
    """Supersampled RGBA canvas; shapes take logical coordinates."""

    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.W, self.H = w * ss, h * ss
        self.buf = bytearray(self.W * self.H * 4)
        self.scale, self.ox, self.oy = 1.0, 0.0, 0.0

    def frame(self, scale=1.0, ox=0.0, oy=0.0):
        """Maps logical (x, y) to (ox + x*scale, oy + y*scale)."""
        self.scale, self.ox, self.oy = scale, ox, oy

    def _pt(self, x, y):
        s = self.ss
        return ((self.ox + x * self.scale) * s, (self.oy + y * self.scale) * s)

    def _span(self, y, x0, x1, col):
        x0 = max(0, x0)
        x1 = min(self.W, x1)
        if x1 <= x0 or y < 0 or y >= self.H:
            return
        off = (y * self.W) * 4
        if col[3] == 255:
            self.buf[off + x0 * 4:off + x1 * 4] = bytes(col) * (x1 - x0)
            return
        a = col[3] / 255.0
        b = self.buf
        for x in range(x0, x1):
            i = off + x * 4
            da = b[i + 3] / 255.0
            oa = a + da * (1 - a)
            if oa <= 0:
                continue
            for k in range(3):
                b[i + k] = int(round((col[k] * a + b[i + k] * da * (1 - a)) / oa))
            b[i + 3] = int(round(oa * 255))

    def poly(self, pts, col):
        col = rgba(col)
        p = [self._pt(x, y) for x, y in pts]
        ys = [q[1] for q in p]
        y0 = max(0, int(math.floor(min(ys))))
        y1 = min(self.H, int(math.ceil(max(ys))) + 1)
        n = len(p)
        for y in range(y0, y1):
            cy = y + 0.5
            xs = []
            for i in range(n):
                ax, ay = p[i]
                bx, by = p[(i + 1) % n]
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                self._span(y, math.ceil(xs[i] - 0.5), math.ceil(xs[i + 1] - 0.5), col)

    def ellipse(self, cx, cy, rx, ry, col, inner=0.0):
        """Filled ellipse; inner (0..1) punches a concentric hole (a ring)."""
        col = rgba(col)
        (px, py) = self._pt(cx, cy)
        prx, pry = rx * self.scale * self.ss, ry * self.scale * self.ss
        for y in range(max(0, int(py - pry)), min(self.H, int(py + pry) + 2)):
            t = (y + 0.5 - py) / pry
            if abs(t) >= 1:
                continue
            hw = prx * math.sqrt(1 - t * t)
            a, b = math.ceil(px - hw - 0.5), math.ceil(px + hw - 0.5)
            if inner > 0 and abs(t) < inner:
                hi = prx * inner * math.sqrt(1 - (t / inner) ** 2)
                self._span(y, a, math.ceil(px - hi - 0.5), col)
                self._span(y, math.ceil(px + hi - 0.5), b, col)
            else:
                self._span(y, a, b, col)

    def circle(self, cx, cy, r, col, inner=0.0):
        self.ellipse(cx, cy, r, r, col, inner)

    def rect(self, x0, y0, x1, y1, col):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], col)

    def rrect(self, x0, y0, x1, y1, r, col):
        r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
        pts = []
        for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0),
                           (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
            for i in range(9):
                a = math.radians(a0 + i * 90 / 8)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.poly(pts, col)

    def line(self, x0, y0, x1, y1, w, col, caps=True):
        dx, dy = x1 - x0, y1 - y0
        d = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / d * w / 2, dx / d * w / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                   (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], col)
        if caps:
            self.circle(x0, y0, w / 2, col)
            self.circle(x1, y1, w / 2, col)

    def polyline(self, pts, w, col):
        for a, b in zip(pts, pts[1:]):
            self.line(a[0], a[1], b[0], b[1], w, col)

    def star(self, cx, cy, r, col, points=5, ratio=0.45, rot=-90):
        pts = []
        for i in range(points * 2):
            rr = r if i % 2 == 0 else r * ratio
            a = math.radians(rot + i * 180 / points)
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self.poly(pts, col)

    def glyph(self, ch, x, y, cell, col):
        """Draws a FONT glyph with its top-left at (x, y), cell = pixel size."""
        for r, row in enumerate(FONT[ch]):
            for c, bit in enumerate(row):
                if bit == "1":
                    self.rect(x + c * cell, y + r * cell,
                              x + (c + 1) * cell, y + (r + 1) * cell, col)

    def outline(self, radius, col):
        """Puts a solid border of `radius` logical px behind everything drawn."""
        col = rgba(col)
        R = max(1, int(round(radius * self.ss * self.scale)))
        W, H = self.W, self.H
        masks = []
        for y in range(H):
            alpha = self.buf[y * W * 4 + 3:(y + 1) * W * 4:4]
            m = int.from_bytes(alpha.translate(_NONZERO), "little")
            hm = m
            for k in range(1, R + 1):
                hm |= (m << (8 * k)) | (m >> (8 * k))
            masks.append(hm & ((1 << (8 * W)) - 1))
        out = bytearray(self.buf)
        for y in range(H):
            dm = 0
            for k in range(max(0, y - R), min(H, y + R + 1)):
                dm |= masks[k]
            if not dm:
                continue
            row = dm.to_bytes(W, "little")
            off = y * W * 4
            for x in range(W):
                if row[x] and self.buf[off + x * 4 + 3] == 0:
                    out[off + x * 4:off + x * 4 + 4] = bytes(col)
        self.buf = out

    def pixels(self, shade=None):
        """Box-filters down to w x h; shade(x, y) optionally scales RGB."""
        s, W = self.ss, self.W
        n = s * s
        out = bytearray(self.w * self.h * 4)
        b = self.buf
        for y in range(self.h):
            for x in range(self.w):
                r = g = bl = a = 0
                for sy in range(s):
                    i = ((y * s + sy) * W + x * s) * 4
                    for sx in range(s):
                        pa = b[i + 3]
                        r += b[i] * pa
                        g += b[i + 1] * pa
                        bl += b[i + 2] * pa
                        a += pa
                        i += 4
                o = (y * self.w + x) * 4
                if a:
                    f = shade(x, y) if shade else 1.0
                    out[o] = min(255, int(r / a * f + 0.5))
                    out[o + 1] = min(255, int(g / a * f + 0.5))
                    out[o + 2] = min(255, int(bl / a * f + 0.5))
                    out[o + 3] = int(a / n + 0.5)
        return out


_NONZERO = bytes([0] + [1] * 255)


def rgba(c):
    return tuple(c) if len(c) == 4 else (c[0], c[1], c[2], 255)


def mix(c, d, t):
    return tuple(int(round(c[i] + (d[i] - c[i]) * t)) for i in range(3))


def dark(c, t=0.35):
    return mix(c, (0, 0, 0), t)


def light(c, t=0.45):
    return mix(c, (255, 255, 255), t)


def ellipse_pts(cx, cy, rx, ry, a0, a1, n=24):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n)))
            for i in range(n + 1)]


def mirror(pts, axis=48):
    return [(2 * axis - x, y) for x, y in pts]


FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11111", "00010", "00100", "00010", "00001", "10001", "01110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "?": ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
}

# ---------------------------------------------------------------- colours

COLOUR_WORDS = {
    "red": (208, 36, 52), "blue": (48, 92, 204), "black": (44, 42, 52),
    "white": (244, 242, 236), "gold": (226, 178, 48), "silver": (190, 196, 208),
    "brown": (128, 78, 44), "denim": (62, 104, 168), "blonde": (240, 204, 106),
    "floral": (238, 124, 172), "leather": (74, 48, 38), "sequin": (150, 70, 204),
    "wedding": (250, 248, 242), "tuxedo": (34, 34, 42), "cargo": (112, 122, 66),
    "snow": (214, 228, 242), "trench": (190, 150, 96), "jeans": (58, 90, 150),
}

SKIN = (246, 206, 176)
INK = (44, 30, 52)
HAIR_TONES = [(62, 40, 28), (110, 66, 36), (30, 26, 30), (150, 90, 48),
              (84, 52, 34), (170, 120, 70)]


def item_colour(name, slot, index):
    for word in name.lower().replace("-", " ").split():
        if word in COLOUR_WORDS:
            return COLOUR_WORDS[word]
    if slot == "Hair":
        return HAIR_TONES[index % len(HAIR_TONES)]
    base = {"Jacket": 0.02, "Dress": 0.9, "Trousers": 0.55, "HhShoes": 0.95,
            "Shoes": 0.35, "Prop": 0.1}.get(slot, 0.0)
    h = (base + index * 0.618034) % 1.0
    r, g, b = colorsys.hsv_to_rgb(h, 0.62, 0.86)
    return (int(r * 255), int(g * 255), int(b * 255))


# ---------------------------------------------------------------- pictograms


def draw_jacket(cv, name, c):
    d, l = dark(c), light(c, 0.3)
    sleeve = [(32, 18), (14, 26), (4, 76), (19, 79), (27, 46)]
    cv.poly(sleeve, c)
    cv.poly(mirror(sleeve), c)
    body = [(36, 14), (60, 14), (70, 22), (69, 86), (27, 86), (26, 22)]
    cv.poly(body, c)
    cv.line(26.5, 26, 27, 84, 1.4, d)
    cv.line(69.5, 26, 69, 84, 1.4, d)
    low = name.lower()
    if "blazer" in low or "tuxedo" in low:
        cv.poly([(40, 14), (56, 14), (48, 50)], (248, 248, 248))
        lapel = [(38, 14), (48, 50), (42, 52), (32, 24)]
        cv.poly(lapel, d)
        cv.poly(mirror(lapel), d)
        if "tuxedo" in low:
            cv.poly([(42, 20), (48, 24), (54, 20), (54, 28), (48, 24), (42, 28)], (200, 30, 40))
        for y in (58, 70):
            cv.circle(48, y, 2.2, d)
    else:
        cv.poly([(40, 14), (56, 14), (48, 30)], d)
        cv.line(48, 30, 48, 86, 1.6, d)
    if "puffer" in low:
        for y in (32, 46, 60, 74):
            cv.line(27, y, 69, y, 1.6, d)
            cv.line(12, y + 4, 25, y + 2, 1.6, d)
            cv.line(84, y + 4, 71, y + 2, 1.6, d)
    if "denim" in low:
        for x0 in (30, 52):
            cv.rect(x0, 30, x0 + 14, 40, l)
            cv.line(x0, 30, x0 + 14, 30, 1.2, d)
    if "trench" in low:
        cv.rect(26, 54, 70, 60, d)
        cv.rect(44, 53, 52, 61, (226, 200, 90))
        for y in (40, 68, 78):
            cv.circle(42, y, 2, d)
            cv.circle(54, y, 2, d)
    if "bomber" in low:
        cv.rect(26, 78, 70, 86, d)
        cv.rect(8, 70, 21, 78, d)
        cv.rect(75, 70, 88, 78, d)
    if "cardigan" in low:
        for y in (40, 52, 64, 76):
            cv.circle(51, y, 2, light(c, 0.6))
    if "leather" in low:
        cv.line(44, 30, 52, 86, 1.6, (200, 200, 210))
        cv.line(30, 40, 38, 34, 1.4, l)
        cv.line(66, 40, 58, 34, 1.4, l)


def draw_dress(cv, name, c):
    d, l = dark(c), light(c, 0.4)
    low = name.lower()
    long_ = any(k in low for k in ("gown", "maxi"))
    hem = 92 if long_ else 74
    flare = 34 if long_ else 26
    cv.line(38, 8, 39, 24, 2.4, d)
    cv.line(58, 8, 57, 24, 2.4, d)
    skirt = [(37, 42), (59, 42), (48 + flare, hem), (48 - flare, hem)]
    cv.poly(skirt, c)
    cv.poly([(35, 22), (61, 22), (58, 44), (38, 44)], c)
    cv.poly(ellipse_pts(48, 22, 13, 6, 0, 180, 12), dark(c, 0.15))
    cv.rect(37, 40, 59, 45, d)
    rng = random.Random(name)
    if "sequin" in low:
        for _ in range(40):
            x, y = rng.uniform(30, 66), rng.uniform(24, hem - 3)
            if abs(x - 48) < 11 + (y - 42) * flare / (hem - 42) * (y > 42):
                cv.circle(x, y, 1.3, l)
    if "floral" in low:
        for _ in range(9):
            y = rng.uniform(48, hem - 6)
            x = 48 + rng.uniform(-1, 1) * (10 + (y - 42) * flare / (hem - 42) * 0.8)
            for k in range(5):
                a = k * math.tau / 5
                cv.circle(x + 2.6 * math.cos(a), y + 2.6 * math.sin(a), 1.9, (255, 255, 255))
            cv.circle(x, y, 1.5, (250, 210, 60))
    if "wedding" in low:
        for i in range(7):
            x = 48 - flare + (i + 0.5) * 2 * flare / 7
            cv.circle(x, hem - 2, 4.2, (236, 232, 226))
        cv.poly([(48, 45), (44, 60), (52, 60)], (236, 232, 226))
    if "red gown" in low:
        cv.line(56, 60, 62, hem, 1.4, d)
    if "cocktail" in low:
        for i in range(6):
            x = 48 - flare + (i + 0.5) * 2 * flare / 6
            cv.circle(x, hem, 4.5, c)
    if "sundress" in low:
        cv.rect(48 - flare * 0.85, hem - 8, 48 + flare * 0.85, hem - 5, (255, 236, 120))


def draw_trousers(cv, name, c):
    d, l = dark(c), light(c, 0.4)
    low = name.lower()
    hem = 52 if "shorts" in low else 90
    if "wide" in low:
        legs = [(28, 18), (68, 18), (82, hem), (53, hem), (48, 42), (43, hem), (14, hem)]
    elif "legging" in low:
        legs = [(31, 18), (65, 18), (60, hem), (52, hem), (48, 40), (44, hem), (36, hem)]
    else:
        legs = [(27, 18), (69, 18), (72, hem), (52, hem), (48, 40), (44, hem), (24, hem)]
    cv.poly(legs, c)
    cv.rect(legs[0][0] - 1, 10, legs[1][0] + 1, 19, d)
    cv.line(48, 19, 48, 36, 1.4, d)
    for x in (34, 62):
        cv.rect(x - 1.2, 10, x + 1.2, 19, dark(c, 0.55))
    if "cargo" in low:
        for x0 in (21, 64):
            cv.rect(x0 + 1, 46, x0 + 12, 60, dark(c, 0.15))
            cv.rect(x0 + 1, 46, x0 + 12, 49, d)
    if "track" in low:
        cv.line(26, 20, 25.5, hem - 1, 2.6, (250, 250, 250), caps=False)
        cv.line(70, 20, 70.5, hem - 1, 2.6, (250, 250, 250), caps=False)
    if "jeans" in low or "denim" in low:
        cv.polyline([(30, 22), (36, 28), (42, 22)], 1.2, l)
        cv.polyline([(54, 22), (60, 28), (66, 22)], 1.2, l)
    if "slacks" in low or "chinos" in low:
        cv.line(36, 22, 35, hem - 2, 1.0, dark(c, 0.2))
        cv.line(60, 22, 61, hem - 2, 1.0, dark(c, 0.2))


def draw_heel(cv, name, c):
    d, l = dark(c), light(c, 0.35)
    low = name.lower()
    sole = [(20, 54), (36, 66), (58, 76), (90, 78)]
    if "wedge" in low:
        cv.poly([(14, 50), (22, 54), (38, 66), (58, 76), (58, 88), (14, 88)], light(c, 0.55))
    elif "kitten" in low:
        cv.poly([(14, 62), (26, 62), (25, 80), (20, 80)], d)
    elif "platform" in low:
        cv.poly([(14, 50), (26, 54), (24, 88), (16, 88)], d)
        cv.poly([(52, 74), (90, 76), (90, 88), (54, 88)], d)
    else:
        w = 2.5 if "stiletto" in low else 4.5
        cv.poly([(14, 48), (26, 54), (21 + w / 2, 88), (21 - w / 2, 88)], d)
    if "kitten" in low:
        sole = [(18, 62), (36, 70), (58, 76), (90, 78)]
        upper = [(12, 44), (22, 44), (34, 56), (56, 64), (78, 66), (90, 72), (90, 78),
                 (58, 78), (36, 72), (18, 64), (12, 58)]
    else:
        upper = [(12, 30), (22, 30), (34, 48), (56, 60), (78, 62), (90, 70), (90, 78),
                 (58, 78), (36, 68), (20, 56), (12, 50)]
    if "sandal" in low:
        cv.polyline(sole, 4, c)
        cv.line(14, 32, 20, 54, 3, c)
        cv.line(14, 34, 30, 40, 3, c)
        for x in (46, 62, 76):
            cv.line(x - 6, 58 + (x - 46) * 0.2, x + 4, 74, 3, c)
    else:
        if "ankle" in low:
            cv.poly([(10, 8), (40, 8), (44, 46), (14, 52)], c)
            cv.line(42, 12, 44, 44, 1.4, d)
        cv.poly(upper, c)
        cv.poly(ellipse_pts(26, 38 if "kitten" not in low else 50, 10, 5, 200, 340, 10), d)
        cv.line(64, 66, 84, 70, 1.4, l)
    cv.polyline(sole, 2.4, d)
    if "stiletto" in low:
        cv.poly([(86, 72), (96, 78), (90, 78)], c)


def draw_shoe(cv, name, c):
    d, l = dark(c), light(c, 0.5)
    low = name.lower()
    white = (246, 246, 242)
    if "flip" in low:
        for cx in (32, 64):
            cv.ellipse(cx, 50, 13, 36, c)
            cv.ellipse(cx, 50, 10, 33, l)
            cv.polyline([(cx - 9, 52), (cx, 26), (cx + 9, 52)], 3.2, d)
            cv.circle(cx, 26, 2.6, d)
        return
    boot = "boot" in low
    if boot:
        cv.poly([(14, 14), (46, 14), (50, 50), (78, 56), (88, 66), (88, 78), (14, 78)], c)
        cv.rect(12, 76, 90, 88, (40, 36, 36))
        for x in range(16, 88, 8):
            cv.rect(x, 86, x + 4, 90, (40, 36, 36))
        cv.rect(14, 14, 46, 22, d if "snow" not in low else (250, 250, 250))
        for y in (30, 38, 46):
            cv.line(38, y, 48, y + 2, 1.6, d)
        return
    if "loafer" in low or "oxford" in low:
        cv.poly([(12, 58), (22, 48), (50, 50), (76, 56), (88, 66), (88, 76), (12, 76)], c)
        cv.rect(10, 74, 90, 80, d)
        cv.rect(12, 76, 26, 84, d)
        if "oxford" in low:
            for x in (44, 50, 56):
                cv.line(x - 2, 52, x + 2, 58, 1.4, l)
        else:
            cv.poly([(44, 54), (64, 56), (62, 62), (46, 60)], d)
        cv.poly(ellipse_pts(32, 52, 12, 4, 180, 360, 10), d)
        return
    top = 18 if "high" in low else 34
    cv.poly([(12, 50), (16, top), (38, top), (56, 46), (78, 52), (88, 62), (88, 72), (12, 72)], c)
    cv.rrect(8, 68, 92, 82, 5, white)
    cv.line(10, 75, 90, 75, 1.2, (200, 200, 200))
    for i in range(4):
        y = top + 8 + i * (40 - top) / 4
        cv.line(36 + i * 4, y, 46 + i * 4, y + 4, 2, white)
    if "running" in low:
        cv.polyline([(28, 62), (46, 54), (72, 60)], 3, white)
    if "high" in low:
        cv.circle(26, 30, 7, white)
        cv.star(26, 30, 5, c)
    cv.poly([(72, 54), (88, 62), (88, 70), (76, 68)], l)


def draw_prop(cv, name, c):
    d, l = dark(c), light(c, 0.45)
    low = name.lower()
    if name == "随机道具":  # mystery pick: a gift box with a question mark
        cv.rect(16, 40, 80, 88, (150, 70, 210))
        cv.rect(12, 30, 84, 42, (180, 100, 235))
        cv.rect(43, 30, 53, 88, (250, 200, 60))
        cv.circle(40, 24, 8, (250, 200, 60), 0.45)
        cv.circle(56, 24, 8, (250, 200, 60), 0.45)
        cv.glyph("?", 22, 48, 2.6, (255, 255, 255))
        cv.glyph("?", 58, 48, 2.6, (255, 255, 255))
        return
    if name == "篮球服道具":  # basketball kit: tank jersey and a ball
        jc = (232, 90, 30)
        cv.poly([(30, 8), (40, 8), (48, 20), (56, 8), (66, 8), (68, 26), (74, 30),
                 (74, 80), (22, 80), (22, 30), (28, 26)], jc)
        cv.poly([(40, 8), (48, 20), (56, 8), (52, 8), (48, 14), (44, 8)], (250, 250, 250))
        cv.glyph("2", 32, 34, 2.6, (255, 255, 255))
        cv.glyph("3", 50, 34, 2.6, (255, 255, 255))
        bc = (226, 120, 40)
        cv.circle(72, 72, 18, bc)
        cv.line(54, 72, 90, 72, 1.6, INK, caps=False)
        cv.line(72, 54, 72, 90, 1.6, INK, caps=False)
        cv.polyline(ellipse_pts(60, 72, 7, 14, -70, 70, 10), 1.6, INK)
        cv.polyline(ellipse_pts(84, 72, 7, 14, 110, 250, 10), 1.6, INK)
        return
    if name == "婚纱道具":  # bridal set: veil with tiara and a ring
        cv.poly([(48, 12), (80, 40), (88, 90), (8, 90), (16, 40)], (255, 255, 255, 210))
        cv.poly([(30, 22), (36, 12), (42, 18), (48, 6), (54, 18), (60, 12), (66, 22)], (236, 196, 70))
        cv.circle(48, 12, 3, (140, 210, 250))
        cv.circle(48, 66, 14, (236, 196, 70), 0.72)
        cv.poly([(42, 48), (54, 48), (58, 52), (48, 60), (38, 52)], (170, 226, 255))
        return
    if "handbag" in low:
        cv.polyline(ellipse_pts(48, 40, 18, 22, 180, 360, 16), 4, d)
        cv.poly([(18, 40), (78, 40), (86, 86), (10, 86)], c)
        cv.rect(18, 40, 78, 50, d)
        cv.rrect(42, 46, 54, 56, 2, (236, 196, 70))
    elif "umbrella" in low:
        cv.poly(ellipse_pts(48, 46, 40, 34, 180, 360, 24), c)
        for i in range(4):
            cv.ellipse(18 + i * 20, 46, 10, 5, l)
        for x in (28, 48, 68):
            cv.line(48, 12, x, 44, 1.4, d)
        cv.line(48, 44, 48, 80, 3, INK)
        cv.polyline(ellipse_pts(41, 80, 7, 7, 0, 180, 8), 3, INK)
    elif "bouquet" in low:
        for x, y, col in ((36, 28, (236, 70, 110)), (58, 26, (250, 170, 200)),
                          (48, 16, (250, 220, 90)), (28, 42, (250, 250, 250)),
                          (66, 42, (236, 70, 110)), (48, 36, (250, 140, 60))):
            cv.circle(x, y, 10, col)
            cv.circle(x, y, 3.5, dark(col, 0.25))
        cv.poly([(26, 48), (70, 48), (52, 90), (44, 90)], c)
        cv.poly([(40, 60), (56, 60), (60, 70), (48, 66), (36, 70)], l)
    elif "clutch" in low:
        cv.rrect(10, 34, 86, 76, 8, c)
        cv.poly([(10, 42), (86, 42), (48, 62)], d)
        cv.circle(48, 60, 4, (236, 196, 70))
    elif "fan" in low:
        pts = [(48, 84)] + ellipse_pts(48, 84, 40, 40, 200, 340, 20)
        cv.poly(pts, c)
        for i in range(9):
            a = math.radians(200 + i * 140 / 8)
            cv.line(48, 84, 48 + 40 * math.cos(a), 84 + 40 * math.sin(a), 1.2, d)
        cv.polyline(ellipse_pts(48, 84, 38, 38, 200, 340, 20), 2, l)
        cv.circle(48, 84, 4, d)
    elif "racket" in low:
        cv.line(48, 62, 48, 90, 7, INK)
        cv.ellipse(48, 34, 22, 28, c, 0.84)
        for i in range(-3, 4):
            cv.line(48 + i * 5, 10, 48 + i * 5, 58, 0.8, (230, 230, 230), caps=False)
            cv.line(28, 34 + i * 6, 68, 34 + i * 6, 0.8, (230, 230, 230), caps=False)
        cv.ellipse(48, 34, 22, 28, c, 0.84)
    elif "camera" in low:
        cv.rrect(10, 30, 86, 80, 8, c)
        cv.rect(20, 22, 38, 32, d)
        cv.circle(50, 55, 19, INK)
        cv.circle(50, 55, 13, (90, 130, 190))
        cv.circle(45, 50, 4, (220, 235, 250))
        cv.rect(70, 36, 80, 42, (250, 240, 170))
    elif "microphone" in low:
        cv.line(48, 44, 48, 88, 8, INK)
        cv.circle(48, 26, 16, (190, 196, 208))
        for i in range(-2, 3):
            cv.line(36, 26 + i * 5, 60, 26 + i * 5, 1, (120, 124, 134), caps=False)
        cv.rect(40, 42, 56, 50, c)
    else:
        cv.circle(48, 48, 36, c)


def draw_head(cv, blush=True):
    cv.ellipse(48, 54, 18, 22, SKIN)
    cv.circle(41, 56, 2.2, INK)
    cv.circle(55, 56, 2.2, INK)
    if blush:
        cv.circle(37, 63, 3, (246, 160, 160))
        cv.circle(59, 63, 3, (246, 160, 160))
    cv.polyline(ellipse_pts(48, 64, 5, 3, 20, 160, 6), 1.4, (200, 90, 90))


def fringe(cv, c, cx=48, cy=46, rx=20, ry=18, dip=6):
    pts = ellipse_pts(cx, cy, rx, ry, 180, 360, 20)
    pts += [(cx + rx * 0.7, cy + dip * 0.4), (cx, cy + dip), (cx - rx * 0.7, cy + dip * 0.4)]
    cv.poly(pts, c)


def draw_hair(cv, name, c):
    d, l = dark(c, 0.3), light(c, 0.3)
    low = name.lower()
    if "afro" in low:
        for i in range(14):
            a = i * math.tau / 14
            cv.circle(48 + 30 * math.cos(a), 44 + 28 * math.sin(a), 12, c)
        cv.circle(48, 44, 30, c)
        draw_head(cv)
        fringe(cv, c, ry=16, dip=2)
        return
    if "curl" in low:
        for i in range(20):
            a = math.pi + i * math.tau / 20
            r = 26 if math.sin(a) < 0.3 else 24
            cv.circle(48 + r * math.cos(a), 52 + 30 * math.sin(a), 8, c)
        cv.ellipse(48, 50, 26, 32, c)
        draw_head(cv)
        for i in range(6):
            cv.circle(32 + i * 6.4, 36 + (i % 2) * 3, 6, l if i % 2 else c)
        return
    if "pony" in low:
        cv.polyline([(64, 34), (78, 46), (82, 66), (76, 86)], 11, c)
        cv.polyline([(66, 36), (78, 48), (80, 66)], 2, l)
        cv.ellipse(48, 48, 21, 24, c)
        draw_head(cv)
        fringe(cv, c, dip=2)
        cv.circle(65, 35, 4, (236, 70, 110))
    elif "bob" in low:
        cv.poly(ellipse_pts(48, 52, 26, 30, 180, 360, 20) + [(74, 72), (22, 72)], c)
        draw_head(cv)
        cv.poly(ellipse_pts(48, 48, 21, 19, 180, 360, 20) + [(69, 46), (27, 46)], c)
        cv.line(30, 46, 66, 46, 1.2, d)
    elif "wave" in low:
        left = [(24 + 4 * math.sin(y / 5), y) for y in range(40, 93, 4)]
        right = [(72 - 4 * math.sin(y / 5), y) for y in range(92, 39, -4)]
        cv.poly(ellipse_pts(48, 44, 24, 24, 180, 360, 16) + right + left, c)
        draw_head(cv)
        cv.poly(ellipse_pts(48, 46, 20, 18, 180, 360, 20) + [(68, 44), (44, 40), (30, 50)], c)
        cv.polyline(left[2:], 1.4, l)
    elif "pixie" in low:
        draw_head(cv)
        cv.poly(ellipse_pts(48, 46, 20, 17, 180, 360, 20) + [(68, 48), (60, 40), (34, 48), (28, 50)], c)
        cv.line(30, 46, 28, 54, 3, c)
        cv.line(66, 46, 68, 54, 3, c)
    elif "bun" in low:
        cv.circle(48, 16, 11, c)
        cv.circle(48, 16, 7, l, 0.6)
        draw_head(cv)
        fringe(cv, c, ry=19, dip=0)
        cv.rect(40, 25, 56, 29, (236, 70, 110))
    elif "braid" in low:
        for x in (28, 68):
            for i in range(6):
                cv.ellipse(x, 58 + i * 6.5, 5.5, 4.2, c if i % 2 else l)
            cv.circle(x, 96 - 4, 2.5, (236, 70, 110))
        cv.ellipse(48, 48, 21, 24, c)
        draw_head(cv)
        fringe(cv, c, dip=3)
        cv.line(48, 24, 48, 40, 1.2, d)
    elif "side" in low:
        cv.ellipse(48, 50, 22, 26, c)
        draw_head(cv)
        cv.poly(ellipse_pts(48, 46, 21, 19, 180, 360, 20) + [(69, 50), (60, 44), (40, 40), (27, 50)], c)
        cv.polyline([(40, 28), (38, 40)], 1.4, d)
        cv.polyline([(44, 30), (58, 38), (66, 46)], 1.4, l)
    elif "pigtail" in low:
        for x in (18, 78):
            cv.circle(x, 52, 11, c)
            cv.circle(x, 64, 8, c)
        cv.circle(27, 46, 3.5, (236, 70, 110))
        cv.circle(69, 46, 3.5, (236, 70, 110))
        cv.ellipse(48, 48, 21, 24, c)
        draw_head(cv)
        fringe(cv, c, dip=4)
    else:
        cv.ellipse(48, 48, 21, 24, c)
        draw_head(cv)
        fringe(cv, c)


DRAW = {"Jacket": draw_jacket, "Dress": draw_dress, "Trousers": draw_trousers,
        "HhShoes": draw_heel, "Shoes": draw_shoe, "Prop": draw_prop, "Hair": draw_hair}


def top_light(h):
    return lambda x, y: 1.08 - 0.16 * y / h


def item_icon(slot, name, colour, size=96):
    cv = Canvas(size, size)
    cv.frame(size / 96.0)
    DRAW[slot](cv, name, colour)
    cv.outline(1.8, INK)
    return cv.pixels(top_light(size))


# ---------------------------------------------------------------- flags

P = {
    "red": (206, 17, 38), "white": (250, 250, 250), "blue": (0, 56, 168),
    "navy": (0, 36, 110), "green": (0, 122, 61), "yellow": (252, 209, 22),
    "black": (20, 20, 20), "orange": (255, 130, 0), "sky": (110, 170, 225),
    "maroon": (128, 0, 40),
}

# One flag per nation of the names table, in its order.
FLAGS = [design for _, design, _ in NATIONS]


def union_jack(cv, x0, y0, x1, y1):
    w, h = x1 - x0, y1 - y0
    cv.rect(x0, y0, x1, y1, P["navy"])
    cv.line(x0, y0, x1, y1, h * 0.2, P["white"], caps=False)
    cv.line(x0, y1, x1, y0, h * 0.2, P["white"], caps=False)
    cv.line(x0, y0, x1, y1, h * 0.07, P["red"], caps=False)
    cv.line(x0, y1, x1, y0, h * 0.07, P["red"], caps=False)
    cv.rect(x0 + w * 0.42, y0, x1 - w * 0.42, y1, P["white"])
    cv.rect(x0, y0 + h * 0.35, x1, y1 - h * 0.35, P["white"])
    cv.rect(x0 + w * 0.45, y0, x1 - w * 0.45, y1, P["red"])
    cv.rect(x0, y0 + h * 0.4, x1, y1 - h * 0.4, P["red"])


def draw_flag(design):
    w, h = 48, 32
    cv = Canvas(w, h)
    kind, cols = design[0], [P[n] for n in design[1:]]
    if kind in ("h3", "h3sun", "h3eagle", "india"):
        for i in range(3):
            cv.rect(0, i * h / 3, w, (i + 1) * h / 3, cols[i])
        if kind == "h3sun":
            cv.star(w / 2, h / 2, 4.5, cols[3], points=12, ratio=0.6)
        elif kind == "h3eagle":
            cv.circle(w / 2, h / 2, 3.5, P["yellow"])
        elif kind == "india":
            cv.circle(w / 2, h / 2, 4.5, cols[3])
            cv.circle(w / 2, h / 2, 3.2, cols[1])
            cv.circle(w / 2, h / 2, 1.2, cols[3])
    elif kind == "croatia":  # the tricolour with its chequered shield
        for i in range(3):
            cv.rect(0, i * h / 3, w, (i + 1) * h / 3, cols[i])
        cv.rect(18, 8, 30, 22, cols[1])
        for r in range(5):
            for c in range(4):
                if (r + c) % 2 == 0:
                    cv.rect(18 + 3 * c, 8 + 2.8 * r, 21 + 3 * c, 8 + 2.8 * (r + 1), cols[0])
    elif kind == "v3":
        for i in range(3):
            cv.rect(i * w / 3, 0, (i + 1) * w / 3, h, cols[i])
    elif kind == "h2":
        cv.rect(0, 0, w, h / 2, cols[0])
        cv.rect(0, h / 2, w, h, cols[1])
    elif kind == "h121":
        cv.rect(0, 0, w, h, cols[0])
        cv.rect(0, h / 4, w, 3 * h / 4, cols[1])
    elif kind == "h212":
        cv.rect(0, 0, w, h, cols[0])
        cv.rect(0, 0.4 * h, w, 0.6 * h, cols[1])
    elif kind in ("nordic", "nordic2"):
        cv.rect(0, 0, w, h, cols[0])
        cv.rect(0, 12, w, 20, cols[1])
        cv.rect(14, 0, 22, h, cols[1])
        if kind == "nordic2":
            cv.rect(0, 14, w, 18, cols[2])
            cv.rect(16, 0, 20, h, cols[2])
    elif kind == "disc":
        cv.rect(0, 0, w, h, cols[0])
        cv.circle(w / 2, h / 2, 9, cols[1])
    elif kind == "saltire":
        cv.rect(0, 0, w, h, cols[0])
        cv.line(0, 0, w, h, 6, cols[1], caps=False)
        cv.line(0, h, w, 0, 6, cols[1], caps=False)
    elif kind == "canton":
        for i in range(7):
            cv.rect(0, i * h / 7, w, (i + 1) * h / 7, cols[i % 2])
        cv.rect(0, 0, 22, 4 * h / 7, cols[2])
        for x, y in ((5, 5), (11, 5), (17, 5), (8, 12), (14, 12)):
            cv.star(x, y, 2.4, P["white"])
    elif kind == "crescent":
        cv.rect(0, 0, w, h, cols[0])
        cv.circle(19, 16, 9, cols[1])
        cv.circle(21.5, 16, 7.2, cols[0])
        cv.star(30, 16, 4, cols[1], rot=180)
    elif kind == "star":
        cv.rect(0, 0, w, h, cols[1])
        cv.star(w / 2, h / 2, 10, cols[0])
    elif kind == "china":
        cv.rect(0, 0, w, h, cols[0])
        cv.star(9, 9, 6, cols[1])
        for x, y in ((17, 3.5), (20, 7), (20, 12), (17, 15.5)):
            cv.star(x, y, 1.8, cols[1])
    elif kind == "chevron":
        cv.rect(0, 0, w, h / 2, cols[0])
        cv.rect(0, h / 2, w, h, cols[1])
        cv.poly([(0, 0), (24, h / 2), (0, h)], cols[2])
    elif kind == "chile":
        cv.rect(0, 0, w, h / 2, cols[0])
        cv.rect(0, h / 2, w, h, cols[1])
        cv.rect(0, 0, 16, h / 2, cols[2])
        cv.star(8, 8, 4.5, cols[0])
    elif kind == "portugal":
        cv.rect(0, 0, w, h, cols[1])
        cv.rect(0, 0, 0.4 * w, h, cols[0])
        cv.circle(0.4 * w, h / 2, 6, cols[2])
        cv.circle(0.4 * w, h / 2, 4, cols[1])
    elif kind == "brazil":
        cv.rect(0, 0, w, h, cols[0])
        cv.poly([(w / 2, 3), (w - 4, h / 2), (w / 2, h - 3), (4, h / 2)], cols[1])
        cv.circle(w / 2, h / 2, 7, cols[2])
    elif kind == "korea":
        cv.rect(0, 0, w, h, cols[0])
        cv.circle(w / 2, h / 2, 8, cols[2])
        cv.poly([(w / 2 - 8, h / 2), (w / 2 + 8, h / 2), (w / 2 + 7, h / 2 - 4),
                 (w / 2, h / 2 - 8), (w / 2 - 7, h / 2 - 4)], cols[1])
        for x, y, a in ((8, 7, 1), (40, 25, 1), (40, 7, -1), (8, 25, -1)):
            cv.line(x - 3, y - 3 * a, x + 3, y + 3 * a, 4, cols[3], caps=False)
    elif kind == "thai":
        for y0, y1, col in ((0, 1, cols[0]), (1, 2, cols[1]), (2, 4, cols[2]), (4, 5, cols[1]),
                            (5, 6, cols[0])):
            cv.rect(0, y0 * h / 6, w, y1 * h / 6, col)
    elif kind == "ghana":
        for i in range(3):
            cv.rect(0, i * h / 3, w, (i + 1) * h / 3, cols[i])
        cv.star(w / 2, h / 2, 5, cols[3])
    elif kind == "kenya":
        for i in range(3):
            cv.rect(0, i * h / 3, w, (i + 1) * h / 3, cols[i])
        cv.rect(0, h / 3 - 1, w, h / 3 + 1, cols[3])
        cv.rect(0, 2 * h / 3 - 1, w, 2 * h / 3 + 1, cols[3])
        cv.ellipse(w / 2, h / 2, 4, 9, cols[1])
    elif kind == "southafrica":
        cv.rect(0, 0, w, h / 2, P["red"])
        cv.rect(0, h / 2, w, h, P["blue"])
        cv.poly([(0, 0), (20, h / 2), (0, h)], P["white"])
        cv.rect(20, h / 2 - 5, w, h / 2 + 5, P["white"])
        cv.poly([(0, 3), (16, h / 2), (0, h - 3)], P["yellow"])
        cv.rect(18, h / 2 - 3, w, h / 2 + 3, P["green"])
        cv.poly([(0, 0), (6, 0), (22, h / 2 - 3), (22, h / 2 + 3), (6, h), (0, h)], P["green"])
        cv.poly([(0, 6), (12, h / 2), (0, h - 6)], P["black"])
    elif kind == "southern":
        cv.rect(0, 0, w, h, cols[0])
        union_jack(cv, 0, 0, 24, 16)
        star = cols[1] if len(cols) > 1 else P["white"]
        for x, y, r in ((36, 25, 2.6), (30, 14, 2.2), (41, 12, 2.2), (36, 5, 2.2)):
            if star != P["white"]:
                cv.star(x, y, r + 0.9, P["white"])
            cv.star(x, y, r, star)
        if star == P["white"]:
            cv.star(12, 24, 3.2, P["white"], points=7)
    elif kind == "union":
        union_jack(cv, 0, 0, w, h)
    elif kind == "maple":
        cv.rect(0, 0, w, h, cols[0])
        cv.rect(12, 0, 36, h, cols[1])
        cv.star(w / 2, h / 2 - 1, 8, cols[0], points=11, ratio=0.55)
        cv.rect(w / 2 - 0.8, h / 2 + 4, w / 2 + 0.8, h / 2 + 9, cols[0])
    elif kind == "wales":
        cv.rect(0, 0, w, h / 2, cols[0])
        cv.rect(0, h / 2, w, h, cols[1])
        cv.poly([(10, 20), (16, 10), (26, 9), (32, 4), (36, 9), (31, 13), (38, 22), (33, 24),
                 (27, 17), (20, 18), (16, 25)], cols[2])
    elif kind == "greece":
        for i in range(9):
            cv.rect(0, i * h / 9, w, (i + 1) * h / 9, cols[i % 2])
        cv.rect(0, 0, 5 * h / 9, 5 * h / 9, cols[0])
        cv.rect(0, 2 * h / 9, 5 * h / 9, 3 * h / 9, cols[1])
        cv.rect(2 * h / 9, 0, 3 * h / 9, 5 * h / 9, cols[1])
    elif kind == "israel":
        cv.rect(0, 0, w, h, cols[0])
        cv.rect(0, 3, w, 7, cols[1])
        cv.rect(0, h - 7, w, h - 3, cols[1])
        cv.star(w / 2, h / 2, 6, cols[1], points=6, ratio=0.58)
        cv.star(w / 2, h / 2, 4.2, cols[0], points=6, ratio=0.58)
    elif kind == "georgia":
        cv.rect(0, 0, w, h, cols[0])
        cv.rect(20, 0, 28, h, cols[1])
        cv.rect(0, 12, w, 20, cols[1])
        for x, y in ((10, 6), (38, 6), (10, 26), (38, 26)):
            cv.rect(x - 3, y - 0.8, x + 3, y + 0.8, cols[1])
            cv.rect(x - 0.8, y - 3, x + 0.8, y + 3, cols[1])
    else:
        sys.exit(f"gen_sprites.py: flag kind '{kind}' is not drawn")
    cv.rect(0, 0, w, 0.5, (0, 0, 0, 60))
    cv.rect(0, h - 0.5, w, h, (0, 0, 0, 60))
    return cv.pixels(lambda x, y: 1.04 - 0.08 * (x + y) / (w + h))


# ---------------------------------------------------------------- UI pieces


def ui_pieces():
    def solid(name, w, h, col):
        write_png(f"UI/{name}.png", w, h, bytes(rgba(col)) * (w * h))

    solid("White", 4, 4, (255, 255, 255))
    solid("Mask", 4, 4, (0, 0, 0))

    cv = Canvas(96, 40)
    cv.rrect(0, 0, 96, 40, 14, (196, 196, 206))
    cv.rrect(1.5, 1.5, 94.5, 35, 12.5, (255, 255, 255))
    write_png("UI/Button.png", 96, 40, cv.pixels(lambda x, y: 1.0 - 0.1 * y / 40))

    cv = Canvas(64, 64)
    cv.rrect(0, 0, 64, 64, 12, (200, 200, 214, 240))
    cv.rrect(2, 2, 62, 62, 10, (255, 255, 255))
    write_png("UI/Panel.png", 64, 64, cv.pixels())

    cv = Canvas(64, 16)
    cv.rrect(0, 0, 64, 16, 8, (50, 48, 62))
    cv.rrect(1.5, 1.5, 62.5, 14.5, 6.5, (78, 74, 92))
    write_png("UI/Bar.png", 64, 16, cv.pixels())

    cv = Canvas(64, 16)
    cv.rrect(0, 0, 64, 16, 8, (255, 255, 255))
    cv.rrect(4, 2.5, 60, 6, 2, (255, 255, 255))
    write_png("UI/BarFill.png", 64, 16, cv.pixels(lambda x, y: 1.0 - 0.2 * y / 16))

    cv = Canvas(24, 24)
    cv.circle(12, 12, 12, (170, 170, 186))
    cv.circle(12, 12, 10, (255, 255, 255))
    write_png("UI/Handle.png", 24, 24, cv.pixels())

    cv = Canvas(32, 32)
    cv.circle(16, 16, 16, (176, 120, 20))
    cv.circle(16, 16, 14, (250, 196, 48))
    cv.circle(16, 16, 11, (226, 164, 30), 0.86)
    cv.star(16, 16.5, 7.5, (255, 236, 140))
    write_png("UI/Coin.png", 32, 32, cv.pixels(lambda x, y: 1.1 - 0.2 * y / 32))

    cv = Canvas(160, 48)
    tail = [(0, 14), (28, 14), (28, 44), (0, 44), (9, 29)]
    cv.poly(tail, (176, 30, 90))
    cv.poly(mirror(tail, 80), (176, 30, 90))
    cv.poly([(20, 38), (28, 44), (28, 38)], (110, 16, 56))
    cv.poly(mirror([(20, 38), (28, 44), (28, 38)], 80), (110, 16, 56))
    cv.rect(20, 4, 140, 38, (232, 56, 128))
    cv.rect(20, 6, 140, 8, (255, 150, 196))
    cv.rect(20, 34, 140, 36, (170, 26, 86))
    write_png("UI/Banner.png", 160, 48, cv.pixels())

    cv = Canvas(32, 32)
    cv.rrect(0, 0, 32, 32, 7, (150, 150, 166))
    cv.rrect(2, 2, 30, 30, 5, (255, 255, 255))
    write_png("UI/Toggle.png", 32, 32, cv.pixels())

    cv = Canvas(32, 32)
    cv.polyline([(6, 17), (13, 24), (26, 8)], 5, (40, 170, 80))
    write_png("UI/Checkmark.png", 32, 32, cv.pixels())

    cv = Canvas(64, 64)
    cv.circle(32, 32, 32, (255, 255, 255))
    write_png("UI/Circle.png", 64, 64, cv.pixels())


# ---------------------------------------------------------------- textures

PATTERN_TILES = {
    "Jacket": ("Jacket", "Denim Jacket", (252, 228, 236)),
    "Trousers": ("Trousers", "Cargo Pants", (226, 238, 252)),
    "Shoes": ("Shoes", "Sneaker", (230, 248, 232)),
    "Prop": ("Prop", "Handbag", (252, 244, 220)),
    "Hair": ("Hair", "Ponytail", (240, 232, 252)),
}
PATTERN_COLOURS = {"Jacket": (62, 104, 168), "Trousers": (112, 122, 66),
                   "Shoes": (226, 70, 90), "Prop": (200, 80, 160),
                   "Hair": (110, 66, 36)}


def textures():
    size = 64
    for key, (slot, item, bg) in PATTERN_TILES.items():
        cv = Canvas(size, size)
        cv.rect(0, 0, size, size, bg)
        for i, (ox, oy) in enumerate(((2, 2), (34, 34))):
            cv.frame(28 / 96.0, ox, oy)
            DRAW[slot](cv, item, PATTERN_COLOURS[key] if i == 0 else light(PATTERN_COLOURS[key], 0.25))
        cv.frame()
        for x, y in ((48, 16), (16, 48)):
            cv.circle(x, y, 3, dark(bg, 0.08))
        write_png(f"Textures/{key}.png", size, size, cv.pixels())
    for dgt in "0123456789":
        cv = Canvas(size, size, ss=1)
        cv.rect(0, 0, size, size, (250, 248, 240))
        cv.glyph(dgt, 15, 8, 7, (30, 30, 64))
        write_png(f"Textures/Number{dgt}.png", size, size, cv.pixels())


# ---------------------------------------------------------------- main


def main():
    with open(os.path.join(ROOT, "Data", "ExcelLoadData.asset.json"), encoding="utf-8") as f:
        rows = json.load(f)["keyValueObjs"]
    for i, design in enumerate(FLAGS, 1):
        write_png(f"Flags/Flag{i:02d}.png", 48, 32, draw_flag(design))
    flag_dir = os.path.join(ROOT, "Flags")
    for name in os.listdir(flag_dir):  # flags of nations that are gone
        if name.endswith(".png") and name != "Flag00.png" and name[4:6].isdigit() and \
                int(name[4:6]) > len(FLAGS):
            os.remove(os.path.join(flag_dir, name))
    out_dir = os.path.join(ROOT, "ObjSprite")
    expected = set()
    for row in rows:
        slot = row["EnumName"]
        if slot not in DRAW:
            sys.exit(f"ExcelLoadData: unknown row '{slot}'")
        for i, name in enumerate(row["vsObjs"]):
            expected.add(name + ".png")
            write_png(f"ObjSprite/{name}.png", 96, 96,
                      item_icon(slot, name, item_colour(name, slot, i)))
    for stale in set(os.listdir(out_dir)) - expected:
        os.remove(os.path.join(out_dir, stale))
    ui_pieces()
    textures()


if __name__ == "__main__":
    main()
