#!/usr/bin/env python3
"""Draws the logo (107x68, 24-bit BMP) and the application icon (32x32, 16-colour PNG)."""
import math
import os
import struct
import sys
import zlib

LETTERS = {
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'V': ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}


def canvas(w, h, colour):
    return [[colour] * w for _ in range(h)]


def flame(img, cx, top, bottom, half, colours):
    # Three nested teardrops, outermost first.
    h = bottom - top
    for k, colour in enumerate(colours):
        shrink = 1.0 - 0.3 * k
        t0 = top + h * 0.3 * k
        for y in range(int(t0), bottom + 1):
            t = max(0.0, (y - t0) / max(1.0, bottom - t0))
            hw = half * shrink * math.sin(math.pi * 0.5 * t ** 0.8) * (1.0 - 0.35 * t ** 6)
            sway = 1.5 * math.sin(t * 5.0) * (1.0 - t)
            for x in range(int(cx + sway - hw), int(cx + sway + hw) + 1):
                if 0 <= x < len(img[0]) and 0 <= y < len(img):
                    img[y][x] = colour


def disc(img, cx, cy, rx, ry, colour):
    for y in range(int(cy - ry), int(cy + ry) + 1):
        for x in range(int(cx - rx), int(cx + rx) + 1):
            if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                if 0 <= x < len(img[0]) and 0 <= y < len(img):
                    img[y][x] = colour


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = colour


def word(img, text, x, y, scale, colour, shadow=None):
    for ch in text:
        for r, row in enumerate(LETTERS[ch]):
            for c, bit in enumerate(row):
                if bit == '1':
                    if shadow:
                        rect(img, x + c * scale + 1, y + r * scale + 1,
                             x + (c + 1) * scale + 1, y + (r + 1) * scale + 1, shadow)
                    rect(img, x + c * scale, y + r * scale, x + (c + 1) * scale, y + (r + 1) * scale, colour)
        x += 6 * scale


def logo():
    w, h = 107, 68
    cream, red, orange, yellow = (250, 246, 232), (200, 30, 20), (245, 130, 20), (255, 225, 70)
    brown, dark, grey = (120, 75, 35), (70, 40, 15), (150, 150, 150)
    img = canvas(w, h, cream)
    rect(img, 0, 0, w, 1, grey)
    rect(img, 0, h - 1, w, h, grey)
    rect(img, 0, 0, 1, h, grey)
    rect(img, w - 1, 0, w, h, grey)
    flame(img, 53, 3, 36, 14, [red, orange, yellow])
    # A heap of pellets under the flame.
    for i, (px, py) in enumerate([(38, 38), (45, 37), (52, 38), (59, 37), (66, 38), (41, 35), (48, 34),
                                  (57, 34), (64, 35)]):
        disc(img, px, py, 3.2, 1.8, brown if i % 2 else dark)
    word(img, "TORVIX", 18, 44, 2, dark, shadow=orange)
    rect(img, 18, 61, 89, 63, red)
    return img


def write_bmp(path, img):
    h, w = len(img), len(img[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(img):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        pixels += line
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + pixels)


def icon():
    # Index 0 is transparent; the rest form a 16-entry palette.
    palette = [(0, 0, 0), (200, 30, 20), (245, 130, 20), (255, 225, 70), (120, 75, 35), (70, 40, 15),
               (255, 255, 255), (128, 128, 128)] + [(0, 0, 0)] * 8
    img = canvas(32, 32, 0)
    flame(img, 16, 1, 23, 10, [1, 2, 3])
    for i, (px, py) in enumerate([(7, 26), (12, 27), (17, 26), (22, 27), (26, 26), (10, 24), (15, 23),
                                  (20, 24), (24, 23.5), (9, 29), (16, 29.5), (23, 29)]):
        disc(img, px, py, 3.0, 1.7, 4 if i % 2 else 5)
    return img, palette


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def write_png4(path, img, palette):
    h, w = len(img), len(img[0])
    raw = bytearray()
    for row in img:
        raw.append(0)
        for x in range(0, w, 2):
            raw.append((row[x] << 4) | row[x + 1])
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 4, 3, 0, 0, 0))
    png += chunk(b'PLTE', b''.join(bytes(c) for c in palette))
    png += chunk(b'tRNS', b'\x00')
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(out, 'logo.bmp'), logo())
    write_png4(os.path.join(out, 'torvix.png'), *icon())
