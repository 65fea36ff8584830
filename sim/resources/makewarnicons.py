#!/usr/bin/env python3
"""Draws the icons of the non-genuine cartridge warnings, 16, 32 and 48 pixels,
32 bits with alpha: zunawarn.ico (the language library's own, a red disc with
a white exclamation mark) and zunawarnbmp.ico (the bitmap library's, the
yellow warning triangle). Writes them into the folder given."""
import sys
from pathlib import Path

from makeimages import warn_pixel, write_ico

SIZES = (16, 32, 48)


def stop_pixel(x, y, s):
    u, v = (x + 0.5) / s, (y + 0.5) / s
    d = (u - 0.5) ** 2 + (v - 0.5) ** 2
    if d > 0.46 ** 2:
        return (0, 0, 0, 0)
    if d > 0.40 ** 2:
        return (120, 0, 0, 255)
    mark = abs(u - 0.5) <= 0.07 and (0.2 <= v <= 0.58 or 0.68 <= v <= 0.8)
    return (255, 255, 255, 255) if mark else (210, 20, 20, 255)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_ico(out / "zunawarn.ico", stop_pixel, SIZES)
    write_ico(out / "zunawarnbmp.ico", warn_pixel, SIZES)


if __name__ == "__main__":
    main()
