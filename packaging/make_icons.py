#!/usr/bin/env python3
"""Draws the desktop icons from the logo's flame over a heap of pellets: PNG files
in the sizes of the hicolor theme and one scalable SVG, into packaging/icons/,
and the Windows icon with the sizes Windows shows, packaging/windows/torvix.ico."""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'app', 'layout'))
from make_pictures import chunk  # noqa: E402

NAME = 'example.torvix.Torvix'
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
# Explorer, the taskbar and the Start menu at 100 to 250 % scaling.
ICO_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
RED, ORANGE, YELLOW = (200, 30, 20), (245, 130, 20), (255, 225, 70)
BROWN, DARK = (120, 75, 35), (70, 40, 15)
# The pellets of the 32-pixel icon: centre and colour, on a 32 by 32 grid.
PELLETS = [(7, 26), (12, 27), (17, 26), (22, 27), (26, 26), (10, 24), (15, 23), (20, 24), (24, 23.5), (9, 29),
           (16, 29.5), (23, 29)]


def flame_outline(cx, top, bottom, half, k, steps=48):
    """The outline of flame layer k (0 outermost) as points on the 32 by 32 grid."""
    h = bottom - top
    shrink = 1.0 - 0.3 * k
    t0 = top + h * 0.3 * k
    left, right = [], []
    for i in range(steps + 1):
        y = t0 + (bottom - t0) * i / steps
        t = (y - t0) / max(1.0, bottom - t0)
        hw = half * shrink * math.sin(math.pi * 0.5 * t ** 0.8) * (1.0 - 0.35 * t ** 6)
        sway = 1.5 * math.sin(t * 5.0) * (1.0 - t)
        left.append((cx + sway - hw, y))
        right.append((cx + sway + hw, y))
    return left + right[::-1]


def shapes():
    """Everything drawn, back to front: ('poly', points, colour) or ('ellipse', cx, cy, rx, ry, colour)."""
    result = []
    for k, colour in enumerate([RED, ORANGE, YELLOW]):
        result.append(('poly', flame_outline(16, 1, 23, 10, k), colour))
    for i, (px, py) in enumerate(PELLETS):
        result.append(('ellipse', px, py, 3.0, 1.7, BROWN if i % 2 else DARK))
    return result


def inside_poly(points, x, y):
    hit = False
    j = len(points) - 1
    for i in range(len(points)):
        (xi, yi), (xj, yj) = points[i], points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def render(size, samples=4):
    """RGBA rows, each pixel the average of samples x samples points."""
    scale = size / 32.0
    drawn = shapes()
    rows = []
    n = samples * samples
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / scale
                    y = (py + (sy + 0.5) / samples) / scale
                    colour = None
                    for shape in drawn:
                        if shape[0] == 'poly':
                            if inside_poly(shape[1], x, y):
                                colour = shape[2]
                        else:
                            _, cx, cy, rx, ry, c = shape
                            if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                                colour = c
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png_rgba(rows):
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    return png


def ico_bitmap(rows):
    """An icon image as Windows keeps the small ones: 32-bit BGRA bottom up,
    then the transparency mask (one bit a pixel, rows of whole 32-bit words)."""
    h, w = len(rows), len(rows[0])
    mask_stride = (w + 31) // 32 * 4
    data = bytearray(struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0))
    for row in reversed(rows):
        for r, g, b, a in row:
            data += bytes((b, g, r, a))
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        data += bits
    return bytes(data)


def write_ico(path, images):
    """images: size -> rows; 256 pixels as PNG, smaller ones as bitmaps."""
    sizes = sorted(images)
    entries = [png_rgba(images[s]) if s >= 256 else ico_bitmap(images[s]) for s in sizes]
    offset = 6 + 16 * len(sizes)
    out = bytearray(struct.pack('<HHH', 0, 1, len(sizes)))
    for size, entry in zip(sizes, entries):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(entry), offset)
        offset += len(entry)
    for entry in entries:
        out += entry
    with open(path, 'wb') as f:
        f.write(out)


def write_svg(path):
    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">']
    for shape in shapes():
        if shape[0] == 'poly':
            points = ' '.join('%.3f,%.3f' % p for p in shape[1])
            parts.append('  <polygon fill="#%02x%02x%02x" points="%s"/>' % (*shape[2], points))
        else:
            _, cx, cy, rx, ry, c = shape
            parts.append('  <ellipse fill="#%02x%02x%02x" cx="%g" cy="%g" rx="%g" ry="%g"/>' % (*c, cx, cy, rx, ry))
    parts.append('</svg>')
    with open(path, 'w') as f:
        f.write('\n'.join(parts) + '\n')


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'icons')
    ico = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, 'windows', 'torvix.ico')
    images = {size: render(size, 4 if size <= 64 else 2) for size in sorted(set(SIZES + ICO_SIZES))}
    for size in SIZES:
        folder = os.path.join(out, '%dx%d' % (size, size))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, NAME + '.png'), 'wb') as f:
            f.write(png_rgba(images[size]))
    os.makedirs(os.path.join(out, 'scalable'), exist_ok=True)
    write_svg(os.path.join(out, 'scalable', NAME + '.svg'))
    write_ico(ico, {size: images[size] for size in ICO_SIZES})
