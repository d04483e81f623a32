#!/usr/bin/env python3
"""Draws the program's icon (a white note on a green rounded square) and writes qzln.ico with
the sizes Windows asks for at 100 % to 200 % and beyond: 16, 20, 24, 32, 40, 48 and 64 pixels
in 32-bit colour, and 256 pixels as PNG. Each size is drawn at its own size, with the note's
straight edges put on whole pixels, so that small sizes stay sharp instead of being a blurred
copy of a large one. Run it again after changing the drawing."""
import struct
import sys
import zlib

GREEN = (0, 150, 100)
WHITE = (255, 255, 255)
SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PNG_FROM = 256  # this size and above go into the file as PNG


def snap(v):
    return float(round(v))


def geometry(size):
    """The shapes at one size, in pixels, straight edges on pixel boundaries."""
    s = size
    margin = max(snap(0.04 * s), 0.0)
    stem_w = max(snap(0.07 * s), 1.0)
    stem_x = snap(0.49 * s)
    flag_h = max(snap(0.13 * s), 1.0)
    return {
        "margin": margin,
        "radius": 0.18 * s,
        "stem": (stem_x, stem_x + stem_w, snap(0.20 * s), 0.72 * s),
        "flag": (stem_x + stem_w, snap(0.76 * s), snap(0.20 * s), flag_h),
        "head": (stem_x + stem_w - 0.16 * s, 0.72 * s, 0.15 * s, 0.105 * s),
    }


def colour_at(x, y, g, size):
    """The colour at a point (pixels, y downward), or None outside the icon."""
    m, r = g["margin"], g["radius"]
    cx = min(max(x, m + r), size - m - r)
    cy = min(max(y, m + r), size - m - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    # The note: a tilted oval head, a stem and a flag that falls to the right.
    hx0, hy0, rx, ry = g["head"]
    hx, hy = x - hx0, y - hy0
    if ((hx * 0.94 + hy * 0.34) / rx) ** 2 + ((-hx * 0.34 + hy * 0.94) / ry) ** 2 <= 1:
        return WHITE
    x0, x1, y0, y1 = g["stem"]
    if x0 <= x < x1 and y0 <= y <= y1:
        return WHITE
    fx0, fx1, fy0, fh = g["flag"]
    slope = 0.9
    if fx0 <= x < fx1 and fy0 + (x - fx0) * slope <= y < fy0 + fh + (x - fx0) * slope:
        return WHITE
    return GREEN


def pixels(size):
    """Rows top-down of (r, g, b, a), each pixel the average of a grid of samples."""
    g = geometry(size)
    samples = 4 if size <= 64 else 3
    n = samples * samples
    rows = []
    for row in range(size):
        line = []
        for col in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at(col + (sx + 0.5) / samples, row + (sy + 0.5) / samples, g, size)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 1
            a = acc[3]
            line.append(tuple(v // a if a else 0 for v in acc[:3]) + (a * 255 // n,))
        rows.append(line)
    return rows


def bmp_image(size, rows):
    xor = b"".join(bytes((b, g, r, a)) for line in reversed(rows) for (r, g, b, a) in line)  # bottom-up BGRA
    mask_row = ((size + 31) // 32) * 4
    andmask = bytes(mask_row * size)  # all opaque; the alpha channel rules
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return header + xor + andmask


def png_image(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + b"".join(bytes(p) for p in line) for line in rows)  # filter 0 on each row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path):
    images = []
    for s in SIZES:
        rows = pixels(s)
        images.append(png_image(s, rows) if s >= PNG_FROM else bmp_image(s, rows))
    out = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for s, img in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "qzln.ico")
