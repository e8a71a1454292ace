#!/usr/bin/env python3
"""Draws the game's UI pictures into content/resources/Textures as PNG files.

The pictures are made here from simple shapes, so the game ships no drawn or downloaded
art: a soft disc (the tap hint), a coin, the three unlockable items (crown, sword,
cape), the settings gear and the steering hand. Run it again after changing a shape;
the files it writes are committed.
Needs only the Python standard library.
"""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "resources", "Textures")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) floats in 0..1, sampled at pixel centres (4x4 supersampled)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    u = (x + (sx + 0.5) / 4) / width
                    v = (y + (sy + 0.5) / 4) / height
                    r, g, b, a = pixel(u, v)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / 16
            if a > 0:
                r, g, b = (acc[i] / acc[3] for i in range(3))
            else:
                r = g = b = 0.0
            rows += bytes(int(round(max(0.0, min(1.0, c)) * 255)) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


CLEAR = (0.0, 0.0, 0.0, 0.0)


def disc(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    return (1.0, 1.0, 1.0, 1.0) if d <= 0.48 else CLEAR


def coin(u, v):
    # Drawn light so the image's colour tints it; a darker rim and a raised centre mark.
    d = math.hypot(u - 0.5, v - 0.5)
    if d > 0.48:
        return CLEAR
    if d > 0.40:
        return (0.78, 0.78, 0.78, 1.0)
    if abs(u - 0.5) < 0.07 and abs(v - 0.5) < 0.22:
        return (0.85, 0.85, 0.85, 1.0)
    return (1.0, 1.0, 1.0, 1.0)


GOLD = (1.0, 0.78, 0.15, 1.0)
JEWEL = (0.85, 0.1, 0.2, 1.0)


def crown(u, v):
    # A band with three points above it, a jewel in the middle of the band.
    if 0.62 <= v <= 0.82 and 0.18 <= u <= 0.82:
        if math.hypot(u - 0.5, v - 0.72) < 0.06:
            return JEWEL
        return GOLD
    if 0.25 <= v < 0.62 and 0.18 <= u <= 0.82:
        # Points at u = 0.2, 0.5, 0.8, reaching up to v = 0.25; valleys down to v = 0.5.
        nearest = min(abs(u - p) for p in (0.2, 0.5, 0.8))
        top = 0.25 + nearest * (0.5 - 0.25) / 0.15
        if v >= top:
            return GOLD
    for p in (0.2, 0.5, 0.8):
        if math.hypot(u - p, v - 0.22) < 0.045:
            return JEWEL
    return CLEAR


def sword(u, v):
    # Point up, blade down to a cross guard, then a grip and a pommel.
    steel = (0.82, 0.86, 0.92, 1.0)
    dark = (0.35, 0.22, 0.1, 1.0)
    if 0.1 <= v <= 0.65:
        half = 0.05 if v > 0.2 else 0.05 * (v - 0.1) / 0.1
        if abs(u - 0.5) <= half:
            return steel
    if 0.65 < v <= 0.71 and abs(u - 0.5) <= 0.2:
        return GOLD
    if 0.71 < v <= 0.86 and abs(u - 0.5) <= 0.03:
        return dark
    if math.hypot(u - 0.5, v - 0.89) < 0.045:
        return GOLD
    return CLEAR


def cape(u, v):
    # A collar, and a cloth that widens towards the bottom with a wavy hem.
    red = (0.8, 0.1, 0.15, 1.0)
    if 0.15 <= v <= 0.22 and abs(u - 0.5) <= 0.16:
        return GOLD
    if 0.22 < v <= 0.88:
        half = 0.16 + (v - 0.22) * (0.38 - 0.16) / (0.88 - 0.22)
        hem = 0.85 + 0.03 * math.sin((u - 0.5) * 40.0)
        if abs(u - 0.5) <= half and v <= hem:
            shade = 0.85 + 0.15 * math.cos((u - 0.5) * 30.0)
            return (red[0] * shade, red[1], red[2], 1.0)
    return CLEAR


def gear(u, v):
    # Eight square teeth round a ring with a hole: drawn white, tinted by the image.
    x, y = u - 0.5, v - 0.5
    d = math.hypot(x, y)
    if d < 0.13:
        return CLEAR
    angle = math.atan2(y, x)
    tooth = math.cos(angle * 8.0) > -0.05
    if d <= 0.34 or (tooth and d <= 0.46):
        return (1.0, 1.0, 1.0, 1.0)
    return CLEAR


def hand(u, v):
    # A hand pointing up (index finger raised), white with a dark outline so it reads over
    # any part of the track.
    def inside(grow):
        # Finger, palm and thumb as rounded rectangles; `grow` widens them for the outline.
        def box(x0, y0, x1, y1, r):
            qx = max(x0 + r - u, 0.0, u - (x1 - r))
            qy = max(y0 + r - v, 0.0, v - (y1 - r))
            return math.hypot(qx, qy) <= r + grow
        return (box(0.40, 0.08, 0.54, 0.60, 0.07) or box(0.34, 0.44, 0.78, 0.90, 0.12)
                or box(0.18, 0.50, 0.40, 0.66, 0.08) or box(0.54, 0.38, 0.66, 0.60, 0.06)
                or box(0.66, 0.42, 0.78, 0.62, 0.06))
    if inside(0.0):
        return (1.0, 1.0, 1.0, 1.0)
    if inside(0.035):
        return (0.1, 0.1, 0.14, 1.0)
    return CLEAR


PICTURES = {
    "Circle": (128, disc),
    "Coin": (96, coin),
    "Crown": (256, crown),
    "Sword": (256, sword),
    "Cape": (256, cape),
    "Gear": (128, gear),
    "Hand": (128, hand),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (size, shape) in PICTURES.items():
        path = os.path.join(OUT, name + ".png")
        write_png(path, size, size, shape)
        print("wrote", os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
