#!/usr/bin/env python3
"""Draws the pictures of the tray menu's extension items in the stand-in
bitmap library: 16 x 16, 24 bits, each on a white tile with a grey rim (the
menu copies them as they are). Writes traymenu<id>.bmp into the folder given:

  920 nozzle check      a stepped test pattern in cyan, magenta, yellow, black
  921 head cleaning     a print head over three ink drops
  922 head alignment    two rows of bars meeting on a red mark
  923 automatic cleaning  a print head inside a green circular arrow
  924 ink order         an ink cartridge with a cyan band and a drop
  925 driver update     a disc with a green arrow pointing down
  927 printer utility   a small printer
  928 (no text)         a grey square with a red cross
  950 manual            a blue book
"""
import sys
from pathlib import Path

from makeimages import write_picture

SIZE = 16
SAMPLES = 4
WHITE = (255, 255, 255)
RIM = (150, 150, 160)
DARK = (50, 55, 70)
CYAN, MAGENTA, YELLOW, BLACK = (0, 160, 220), (220, 0, 120), (240, 200, 0), (30, 30, 30)
GREEN, RED, BLUE = (30, 150, 60), (210, 30, 30), (40, 80, 190)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1, gap=None):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if gap and gap(x - cx, y - cy):
            return False
        return r0 * r0 <= d <= r1 * r1
    return inside


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s = (side(a, b, x, y), side(b, c, x, y), side(c, a, x, y))
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def drop(cx, cy, r):
    return lambda x, y: disc(cx, cy, r)(x, y) or triangle((cx - r, cy), (cx + r, cy), (cx, cy - 2.2 * r))(x, y)


def tile():
    """The white tile with a grey rim, in pixel coordinates."""
    return [(rect(0, 0, 16, 16), RIM), (rect(1, 1, 15, 15), WHITE)]


def render(layers):
    """layers: (shape, colour) in painting order over the tile; coordinates
    in pixels. Returns pixel(x, y) for write_picture."""
    shapes = tile() + layers
    grid = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES
                    colour = WHITE
                    for shape, paint in shapes:
                        if shape(x, y):
                            colour = paint
                    for i in range(3):
                        acc[i] += colour[i]
            row.append(tuple(int(round(c / (SAMPLES * SAMPLES))) for c in acc))
        grid.append(row)
    return lambda x, y: grid[y][x]


def nozzle():
    layers = []
    for column, colour in enumerate((CYAN, MAGENTA, YELLOW, BLACK)):
        for step in range(3):
            x0 = 2.5 + column * 3 + (step % 2)
            y0 = 3 + step * 3.5 + column * 0.5
            layers.append((rect(x0, y0, x0 + 2, y0 + 2), colour))
    return layers


def head_over(y_head):
    return [(rect(3, y_head, 13, y_head + 4), DARK), (rect(5, y_head + 4, 11, y_head + 5), DARK)]


def cleaning():
    return head_over(2) + [(drop(4.5, 12.5, 1.6), CYAN), (drop(8, 12.5, 1.6), MAGENTA), (drop(11.5, 12.5, 1.6), YELLOW)]


def alignment():
    layers = []
    for i in range(4):
        layers.append((rect(2.5 + i * 3, 2.5, 3.8 + i * 3, 7.5), BLACK))
        layers.append((rect(2.5 + i * 3, 8.5, 3.8 + i * 3, 13.5), BLUE))
    return layers + [(rect(2, 7.5, 14, 8.5), RED)]


def autoclean():
    gap = lambda dx, dy: dx > 0 and dy < 0 and abs(dx) < 3 and abs(dy) < 5
    arrow = triangle((9.5, 1.5), (9.5, 6.5), (13, 4))
    return [(ring(8, 8, 5, 6.5, gap), GREEN), (arrow, GREEN), (rect(5.5, 6, 10.5, 9), DARK),
            (rect(6.5, 9, 9.5, 10), DARK)]


def order():
    return [(rect(4, 2, 12, 14), DARK), (rect(5, 3, 11, 13), (230, 230, 235)), (rect(5, 6, 11, 9), CYAN),
            (drop(8, 11.5, 1.4), CYAN)]


def update():
    arrow = [(rect(6.8, 1.5, 9.2, 7), GREEN), (triangle((4, 6.5), (12, 6.5), (8, 10.5)), GREEN)]
    return [(disc(8, 9, 5.5), (180, 185, 200)), (disc(8, 9, 4.5), (215, 220, 235)), (disc(8, 9, 1.2), RIM)] + arrow


def utility():
    return [(rect(2, 6, 14, 12), DARK), (rect(4, 3, 12, 6), (235, 235, 235)), (rect(4, 10, 12, 14), (250, 250, 250)),
            (rect(11, 7.5, 12.5, 9), (0, 200, 0))]


def no_text():
    cross = lambda x, y: abs((x - 8) - (y - 8)) < 1.2 or abs((x - 8) + (y - 8)) < 1.2
    return [(rect(3, 3, 13, 13), (170, 170, 170)), (lambda x, y: rect(4, 4, 12, 12)(x, y) and cross(x, y), RED)]


def manual():
    return [(rect(3, 2, 13, 14), BLUE), (rect(4, 3, 12, 13), (70, 110, 220)), (rect(3, 12, 13, 14), (240, 240, 240)),
            (rect(6, 5, 11, 6), WHITE), (rect(6, 7, 10, 8), WHITE)]


PICTURES = {920: nozzle, 921: cleaning, 922: alignment, 923: autoclean, 924: order, 925: update, 927: utility,
            928: no_text, 950: manual}


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for number, draw in PICTURES.items():
        write_picture(out / f"traymenu{number}.bmp", SIZE, SIZE, render(draw()), 24)


if __name__ == "__main__":
    main()
