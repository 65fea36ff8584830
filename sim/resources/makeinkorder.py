#!/usr/bin/env python3
"""Draws the pictures of the ink-order dialog in the stand-in libraries (its
banner is the status window's logo, id 595):
  inkorder_bar1.ico,    16 x 16 and 32 x 32, 32 bits with alpha: the level
  inkorder_bar2.ico     bar's two icons, a full and a nearly empty cartridge
                        (language libraries, ids 15110 and 15111)
Writes them into the folder given."""
import sys
from pathlib import Path

from makeimages import write_ico

WHITE = (255, 255, 255)
DROPS = ((0, 160, 220), (220, 0, 120), (250, 210, 0), (30, 30, 30))
BASKET = (200, 110, 30)
BASKET_DARK = (140, 70, 20)


def in_drop(x, y, cx, top):
    """A drop 14 pixels wide and 22 high whose tip is at (cx, top)."""
    u, v = x - cx, y - top
    if 14 <= v <= 22 and u * u + (v - 15) ** 2 <= 49:
        return True
    return 0 <= v <= 15 and abs(u + 0.5) <= v * 0.47


def cartridge(level):
    """A cartridge whose lower part (level of 1) is ink."""
    def pixel(x, y, s):
        u, v = (x + 0.5) / s, (y + 0.5) / s
        if not (0.25 <= u <= 0.75 and 0.1 <= v <= 0.92):
            return (0, 0, 0, 0)
        if u < 0.3 or u > 0.7 or v < 0.15 or v > 0.87:
            return (40, 40, 48, 255)
        return (0, 150, 60, 255) if v >= 0.87 - 0.72 * level else (250, 250, 250, 255)
    return pixel


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_ico(out / "inkorder_bar1.ico", cartridge(1.0))
    write_ico(out / "inkorder_bar2.ico", cartridge(0.15))


if __name__ == "__main__":
    main()
