#!/usr/bin/env python3
"""Draws the ink icons of the cartridge slots (ids 779 to 791 of the stand-in
bitmap library): an ink drop in the ink's colour with a dark rim, 16 x 16 and
32 x 32, 32 bits with alpha. Writes zuna<id>.ico into the folder given."""
import sys
from pathlib import Path

from makeimages import write_ico

COLOURS = {
    779: (20, 20, 20),     # black
    780: (70, 70, 70),     # photo black
    781: (0, 170, 230),    # cyan
    782: (220, 0, 140),    # magenta
    783: (120, 210, 240),  # light cyan
    784: (240, 130, 200),  # light magenta
    785: (250, 220, 0),    # yellow
    786: (220, 30, 30),    # red
    787: (245, 140, 20),   # orange
    788: (30, 160, 60),    # green
    789: (30, 70, 200),    # blue
    790: (128, 128, 128),  # grey
    791: (190, 190, 190),  # light grey
}


def drop(colour):
    def pixel(x, y, s):
        u, v = (x + 0.5) / s, (y + 0.5) / s
        d = (u - 0.5) ** 2 + (v - 0.62) ** 2
        in_round = d <= 0.32 ** 2
        in_tip = 0.06 <= v <= 0.62 and abs(u - 0.5) <= (v - 0.06) * 0.6
        if not (in_round or in_tip):
            return (0, 0, 0, 0)
        rim = (d >= 0.25 ** 2 and v > 0.55) or (v <= 0.62 and abs(u - 0.5) >= (v - 0.06) * 0.6 - 0.07)
        if rim:
            return (0, 0, 0, 255)
        return colour + (255,)
    return pixel


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for icon, colour in COLOURS.items():
        write_ico(out / f"zuna{icon}.ico", drop(colour))


if __name__ == "__main__":
    main()
