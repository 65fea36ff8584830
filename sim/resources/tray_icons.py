#!/usr/bin/env python3
"""Draws the stand-in bitmap library's three tray icons (16 x 16 and 32 x 32,
32-bit with alpha) and writes them as .ico files into the given folder:
IKWTRAY0.ICO (a printer), IKWTRAY1.ICO (a printer printing in colour) and
IKWTRAY2.ICO (an ink drop)."""
import os
import struct
import sys

SAMPLES = 4  # per pixel and axis


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def render(size, layers):
    """layers: (shape, colour function of (x, y) giving (r, g, b)) in painting
    order, coordinates of the unit square. Returns rows of (r, g, b, a)."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    colour = None
                    for shape, paint in layers:
                        if shape(x, y):
                            colour = paint(x, y)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if covered:
                r, g, b = (int(round(c / covered)) for c in acc)
                a = int(round(255 * covered / (SAMPLES * SAMPLES)))
            else:
                r = g = b = a = 0
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def flat(rgb):
    return lambda x, y: rgb


def vertical(top, bottom, y0, y1):
    def paint(x, y):
        t = min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))
    return paint


def printer(body_top, body_bottom, output):
    layers = [
        # sheet waiting at the back, edged so it shows on a light taskbar
        (rounded_rect(0.22, 0.01, 0.78, 0.45, 0.03), flat((150, 150, 150))),
        (rounded_rect(0.27, 0.06, 0.73, 0.45, 0.02), flat((250, 250, 250))),
        # body
        (rounded_rect(0.05, 0.36, 0.95, 0.82, 0.09), vertical(body_top, body_bottom, 0.36, 0.82)),
        # output slot
        (rounded_rect(0.16, 0.62, 0.84, 0.69, 0.02), flat((25, 30, 38))),
        # status light
        (circle(0.82, 0.47, 0.055), flat((80, 220, 90))),
    ]
    layers += output
    return layers


def icons():
    sheet = [(rounded_rect(0.20, 0.66, 0.80, 0.99, 0.03), flat((150, 150, 150))),
             (rounded_rect(0.25, 0.66, 0.75, 0.94, 0.02), flat((252, 252, 252)))]
    colour_sheet = sheet + [
        (rounded_rect(0.28, 0.73, 0.72, 0.78, 0.01), flat((0, 174, 239))),
        (rounded_rect(0.28, 0.81, 0.72, 0.86, 0.01), flat((236, 0, 140))),
        (rounded_rect(0.28, 0.89, 0.72, 0.94, 0.01), flat((255, 214, 0))),
    ]
    drop = union(circle(0.5, 0.64, 0.31), triangle((0.5, 0.03), (0.21, 0.55), (0.79, 0.55)))
    return [
        printer((120, 134, 152), (52, 62, 76), sheet),
        printer((84, 150, 222), (28, 78, 150), colour_sheet),
        [(drop, vertical((70, 170, 240), (10, 70, 150), 0.05, 0.95)),
         (circle(0.40, 0.66, 0.08), flat((235, 245, 255)))],
    ]


def ico(images):
    """images: list of rows (square). Returns the bytes of an .ico file."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    blobs = b""
    offset = 6 + 16 * len(images)
    for rows in images:
        size = len(rows)
        pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
        mask_row = ((size + 31) // 32) * 4
        mask = bytes(mask_row * size)  # alpha decides; the mask is all "paint"
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        blob = info + pixels + mask
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return header + entries + blobs


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for number, layers in enumerate(icons()):
        data = ico([render(16, layers), render(32, layers)])
        with open(os.path.join(folder, "IKWTRAY%d.ICO" % number), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
