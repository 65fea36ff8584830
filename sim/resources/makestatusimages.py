#!/usr/bin/env python3
"""Draws the pictures and icons of the status window and the print-job wait
dialogs for the stand-in bitmap library. Writes into the folder given:

  logo595.bmp                 120 x 42, the logo of the status and job panes
  printing589..591.bmp        111 x 88, frames of the printing animation
  status750, 752, 758, 759, 760, 761.bmp
                              111 x 88, status pictures: communication error,
                              paper, error, ready, warning, ink
  doublesides30500.bmp        418 x 102, turning the sheets for two-sided printing
  pgap31303.bmp, pgap31306.bmp
                              111 x 88, the platen-gap lever moved to the
                              thick-paper position and back
  icon621.ico, icon631.ico, icon640.ico
                              16 x 16 and 32 x 32: the window, trouble-shooting
                              and tips, paused
  icon770.ico, icon777.ico    111 x 88, transparent but for a mark at the top
                              left: the status pictures' blinking warning and ink

Bitmaps are 24 bits with magenta RGB(255, 0, 255) where they are transparent.
"""
import math
import struct
import sys
from pathlib import Path

from makeimages import pad, write_bmp, write_ico

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BODY = (96, 108, 128)
BODY_TOP = (66, 76, 96)
BODY_LIGHT = (150, 160, 178)
SLOT = (20, 20, 24)
SHEET = (250, 250, 250)
SHEET_EDGE = (170, 170, 170)
LINE = (150, 150, 160)
GREEN = (20, 170, 60)
RED = (215, 30, 30)
YELLOW = (255, 200, 0)
BLUE = (30, 90, 200)
CYAN = (0, 170, 230)
MAGENTA_INK = (220, 0, 140)
YELLOW_INK = (250, 215, 0)
GREY = (140, 140, 140)


class Canvas:
    """A picture of width x height, row 0 at the top."""

    def __init__(self, width, height, fill=MAGENTA):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1):
            self.put(x, y0, colour)
            self.put(x, y1 - 1, colour)
        for y in range(y0, y1):
            self.put(x0, y, colour)
            self.put(x1 - 1, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def polygon(self, points, colour):
        ys = [p[1] for p in points]
        xs = [p[0] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(int(min(xs)), int(max(xs)) + 1):
                if inside(points, x + 0.5, y + 0.5):
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        """A thick segment: every pixel within width / 2 of it."""
        half = width / 2
        for y in range(int(min(y0, y1) - half) - 1, int(max(y0, y1) + half) + 2):
            for x in range(int(min(x0, x1) - half) - 1, int(max(x0, x1) + half) + 2):
                if segment_distance(x + 0.5, y + 0.5, x0, y0, x1, y1) <= half:
                    self.put(x, y, colour)

    def text(self, x, y, text, scale, colour):
        """Upper-case letters of the small font below, scale pixels per dot."""
        for ch in text:
            rows = FONT.get(ch)
            if rows is None:
                x += 4 * scale
                continue
            for r, bits in enumerate(rows):
                for c, bit in enumerate(bits):
                    if bit == "#":
                        self.rect(x + c * scale, y + r * scale, x + (c + 1) * scale, y + (r + 1) * scale, colour)
            x += (len(rows[0]) + 1) * scale

    def write(self, path):
        pixels = b"".join(pad(b"".join(bytes((b, g, r)) for r, g, b in row)) for row in reversed(self.pixels))
        header = (40).to_bytes(4, "little") + self.width.to_bytes(4, "little") + self.height.to_bytes(4, "little")
        header += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + (0).to_bytes(4, "little")
        header += len(pixels).to_bytes(4, "little") + (2835).to_bytes(4, "little") * 2 + bytes(8)
        write_bmp(path, header, b"", pixels)


def inside(points, x, y):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def segment_distance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / length))
    return ((px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2) ** 0.5


FONT = {
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "1": [".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
}


def printer(c, x, y, scale=1.0, body=BODY, top=BODY_TOP, sheet_top=None):
    """A printer 90 x 46 (times scale) with its top-left corner at (x, y + 16);
    a sheet standing out of its slot from sheet_top down when given."""
    s = scale

    def r(v):
        return int(round(v * s))
    if sheet_top is not None:
        c.rect(x + r(25), y + sheet_top, x + r(65), y + r(24), SHEET)
        c.frame(x + r(25), y + sheet_top, x + r(65), y + r(24), SHEET_EDGE)
        for ly in range(y + sheet_top + 4, y + r(22), 4):
            c.rect(x + r(29), ly, x + r(61), ly + 1, LINE)
    c.rect(x, y + r(18), x + r(90), y + r(58), body)
    c.rect(x, y + r(18), x + r(90), y + r(26), top)
    c.rect(x + r(20), y + r(22), x + r(70), y + r(24), SLOT)
    c.rect(x + r(6), y + r(46), x + r(84), y + r(50), BODY_LIGHT)
    c.disc(x + r(78), y + r(35), 3 * s, (0, 220, 0))
    c.rect(x + r(3), y + r(58), x + r(87), y + r(61), (50, 50, 58))


def badge_check(c, cx, cy, r):
    c.disc(cx, cy, r, WHITE)
    c.disc(cx, cy, r - 2, GREEN)
    c.line(cx - r * 0.45, cy, cx - r * 0.1, cy + r * 0.4, r * 0.28, WHITE)
    c.line(cx - r * 0.1, cy + r * 0.4, cx + r * 0.5, cy - r * 0.4, r * 0.28, WHITE)


def badge_exclamation(c, cx, cy, r, colour):
    c.disc(cx, cy, r, WHITE)
    c.disc(cx, cy, r - 2, colour)
    c.line(cx, cy - r * 0.55, cx, cy + r * 0.15, r * 0.3, WHITE)
    c.disc(cx, cy + r * 0.5, r * 0.17, WHITE)


def badge_cross(c, cx, cy, r):
    c.disc(cx, cy, r, WHITE)
    c.disc(cx, cy, r - 2, RED)
    c.line(cx - r * 0.4, cy - r * 0.4, cx + r * 0.4, cy + r * 0.4, r * 0.28, WHITE)
    c.line(cx - r * 0.4, cy + r * 0.4, cx + r * 0.4, cy - r * 0.4, r * 0.28, WHITE)


def warning_triangle(c, cx, top, size):
    c.polygon([(cx, top), (cx + size * 0.58, top + size), (cx - size * 0.58, top + size)], BLACK)
    c.polygon([(cx, top + 3), (cx + size * 0.58 - 3, top + size - 1.5), (cx - size * 0.58 + 3, top + size - 1.5)],
              YELLOW)
    c.line(cx, top + size * 0.32, cx, top + size * 0.68, size * 0.12, BLACK)
    c.disc(cx, top + size * 0.82, size * 0.07, BLACK)


def drop(c, cx, cy, r, colour):
    c.polygon([(cx, cy - r * 2.1), (cx + r * 0.8, cy - r * 0.5), (cx - r * 0.8, cy - r * 0.5)], BLACK)
    c.disc(cx, cy, r, BLACK)
    c.polygon([(cx, cy - r * 2.1 + 2), (cx + r * 0.8 - 1.2, cy - r * 0.5), (cx - r * 0.8 + 1.2, cy - r * 0.5)],
              colour)
    c.disc(cx, cy, r - 1.2, colour)


def logo():
    c = Canvas(120, 42)
    c.rect(2, 6, 118, 36, BLUE)
    c.rect(2, 6, 118, 9, (90, 150, 240))
    c.text(10, 11, "IKW", 3, WHITE)
    for i, colour in enumerate((CYAN, MAGENTA_INK, YELLOW_INK, (30, 30, 30))):
        c.disc(78 + i * 10, 21, 4, WHITE)
        c.disc(78 + i * 10, 21, 3, colour)
    return c


def printing(frame):
    c = Canvas(111, 88)
    printer(c, 10, 14, sheet_top=(14, 6, -2)[frame])
    return c


def status_picture(kind):
    c = Canvas(111, 88)
    if kind == 750:
        printer(c, 4, 14, body=(150, 150, 150), top=(120, 120, 120))
        c.line(4, 78, 30, 78, 3, (60, 60, 60))
        badge_cross(c, 90, 66, 17)
    elif kind == 752:
        printer(c, 4, 14)
        # A crumpled sheet caught in the slot.
        c.polygon([(30, 18), (44, 4), (52, 14), (62, 2), (70, 16), (58, 38), (36, 38)], SHEET)
        c.line(44, 4, 52, 14, 1.2, SHEET_EDGE)
        c.line(52, 14, 62, 2, 1.2, SHEET_EDGE)
        c.line(30, 18, 44, 4, 1.2, SHEET_EDGE)
        badge_exclamation(c, 90, 66, 17, RED)
    elif kind == 758:
        printer(c, 4, 14)
        badge_cross(c, 90, 66, 17)
    elif kind == 759:
        printer(c, 4, 14)
        badge_check(c, 90, 66, 17)
    elif kind == 760:
        printer(c, 4, 14)
        warning_triangle(c, 90, 46, 38)
    elif kind == 761:
        printer(c, 4, 14)
        for i, colour in enumerate((CYAN, MAGENTA_INK, YELLOW_INK, (30, 30, 30))):
            drop(c, 50 + i * 16, 76, 6, colour)
    return c


def double_sides():
    c = Canvas(418, 102)

    def sheet(x, y, printed):
        c.rect(x, y, x + 56, y + 76, SHEET)
        c.frame(x, y, x + 56, y + 76, SHEET_EDGE)
        if printed:
            for ly in range(y + 8, y + 68, 6):
                c.rect(x + 6, ly, x + 50, ly + 2, LINE)
        else:
            c.text(x + 18, y + 30, "2", 3, (200, 200, 210))

    def arrow(x0, x1, y):
        c.line(x0, y, x1 - 10, y, 5, BLUE)
        c.polygon([(x1, y), (x1 - 14, y - 10), (x1 - 14, y + 10)], BLUE)

    sheet(8, 12, True)
    c.text(28, 90, "1", 1, BLACK)
    arrow(72, 118, 50)
    # The sheet turned over: seen edge-on, then its blank back.
    c.polygon([(128, 86), (172, 18), (180, 22), (136, 90)], SHEET)
    c.line(128, 86, 172, 18, 1.5, SHEET_EDGE)
    c.line(136, 90, 180, 22, 1.5, SHEET_EDGE)
    c.line(150, 20, 176, 8, 3, BLUE)
    c.polygon([(184, 4), (170, 2), (176, 14)], BLUE)
    arrow(192, 238, 50)
    sheet(248, 12, False)
    arrow(312, 344, 50)
    printer(c, 350, 22, scale=0.7, sheet_top=10)
    return c


def platen_gap(returned):
    c = Canvas(111, 88)
    printer(c, 4, 18)
    # The lever on the printer's top, at the thick-paper (+) or normal (-) end.
    c.rect(20, 22, 84, 28, (200, 200, 200))
    c.frame(20, 22, 84, 28, (90, 90, 90))
    c.text(10, 4, "-", 2, BLACK)
    c.text(88, 4, "+", 2, BLACK)
    lever = 28 if returned else 76
    c.line(lever, 25, lever, 8, 5, RED)
    c.disc(lever, 8, 5, RED)
    if returned:
        c.line(70, 14, 42, 14, 3, BLUE)
        c.polygon([(36, 14), (46, 8), (46, 20)], BLUE)
    else:
        c.line(36, 14, 64, 14, 3, BLUE)
        c.polygon([(70, 14), (60, 8), (60, 20)], BLUE)
    return c


def icon_from(draw):
    """An icon pixel function (x, y, s) -> RGBA from a drawing on a canvas."""
    cache = {}

    def pixel(x, y, s):
        if s not in cache:
            c = Canvas(s, s)
            draw(c, s)
            cache[s] = c
        colour = cache[s].pixels[y][x]
        return (0, 0, 0, 0) if colour == MAGENTA else colour + (255,)
    return pixel


def icon_window(c, s):
    k = s / 32
    c.rect(int(6 * k), int(2 * k), int(26 * k), int(12 * k), SHEET)
    c.frame(int(6 * k), int(2 * k), int(26 * k), int(12 * k), SHEET_EDGE)
    c.rect(int(1 * k), int(11 * k), int(31 * k), int(27 * k), BODY)
    c.rect(int(1 * k), int(11 * k), int(31 * k), int(14 * k), BODY_TOP)
    c.disc(25 * k, 20 * k, 2 * k, (0, 220, 0))
    c.rect(int(6 * k), int(22 * k), int(26 * k), int(24 * k), BODY_LIGHT)


def icon_trouble(c, s):
    k = s / 32
    c.disc(16 * k, 16 * k, 15 * k, (20, 60, 160))
    c.disc(16 * k, 16 * k, 13 * k, BLUE)
    # A question mark.
    for i in range(0, 181, 6):
        a = math.radians(200 - i * 1.4)
        c.disc(16 * k + 5.5 * k * math.cos(a), 12 * k - 5 * k * math.sin(a), max(1.2, 2.2 * k), WHITE)
    c.line(19 * k, 15 * k, 16 * k, 19 * k, max(2, 4 * k), WHITE)
    c.disc(16 * k, 24.5 * k, max(1, 2.3 * k), WHITE)


def icon_paused(c, s):
    k = s / 32
    c.disc(16 * k, 16 * k, 15 * k, (120, 60, 0))
    c.disc(16 * k, 16 * k, 13.5 * k, (255, 150, 0))
    c.rect(int(10 * k), int(9 * k), int(14 * k), int(23 * k), WHITE)
    c.rect(int(18 * k), int(9 * k), int(22 * k), int(23 * k), WHITE)


def blink_warning():
    c = Canvas(111, 88)
    warning_triangle(c, 16, 3, 26)
    return c


def blink_ink():
    c = Canvas(111, 88)
    drop(c, 14, 20, 8, RED)
    return c


def write_picture_icon(path, canvas):
    """An icon of the canvas's size (32 bits with alpha, one image): the
    status picture's blinking icon is loaded and drawn at the picture's
    extent."""
    w, h = canvas.width, canvas.height
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = list(reversed(canvas.pixels))
    xor = b"".join(bytes((b, g, r, 0 if (r, g, b) == MAGENTA else 255)) for row in rows for r, g, b in row)
    mask = b""
    for row in rows:
        bits = 0
        for x, colour in enumerate(row):
            if colour == MAGENTA:
                bits |= 1 << (len(row) - 1 - x)
        width_bytes = (w + 31) // 32 * 4
        mask += (bits << (width_bytes * 8 - w)).to_bytes(width_bytes, "big")
    image = header + xor + mask
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22)
    path.write_bytes(struct.pack("<HHH", 0, 1, 1) + entry + image)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    logo().write(out / "logo595.bmp")
    for frame in range(3):
        printing(frame).write(out / f"printing{589 + frame}.bmp")
    for kind in (750, 752, 758, 759, 760, 761):
        status_picture(kind).write(out / f"status{kind}.bmp")
    double_sides().write(out / "doublesides30500.bmp")
    platen_gap(False).write(out / "pgap31303.bmp")
    platen_gap(True).write(out / "pgap31306.bmp")
    for number, draw in ((621, icon_window), (631, icon_trouble), (640, icon_paused)):
        write_ico(out / f"icon{number}.ico", icon_from(draw))
    write_picture_icon(out / "icon770.ico", blink_warning())
    write_picture_icon(out / "icon777.ico", blink_ink())


if __name__ == "__main__":
    main()
