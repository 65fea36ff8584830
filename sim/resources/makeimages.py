#!/usr/bin/env python3
"""Draws the pictures of the stand-in resource libraries: a small printer
feeding a sheet (three frames) in every bitmap form the windows must read,
and three icons. Writes .bmp and .ico files into the folder given.

Bitmaps (96 x 64, magenta RGB(255, 0, 255) where the picture is transparent):
  printer1.bmp .. printer3.bmp  24 bits, frames of the sheet rising
  printer8.bmp                  8 bits, 256-entry colour table (no count)
  printer8used.bmp              8 bits, 16-entry colour table (used count 16)
  printer565.bmp                16 bits, bit fields 5-6-5
  printer32bf.bmp               32 bits, bit fields
  printercore.bmp               8 bits, 12-byte core header, RGB triples
Icons (16 x 16 and 32 x 32, 32 bits with alpha): ink.ico, warn.ico, blink.ico.
"""
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 96, 64
MAGENTA = (255, 0, 255)
BODY = (90, 100, 120)
BODY_TOP = (60, 70, 90)
SLOT = (0, 0, 0)
SHADOW = (40, 40, 48)
SHEET = (250, 250, 250)
LINE = (160, 160, 160)
LAMP = (0, 200, 0)


def printer_pixel(x, y, frame):
    """Colour of the printer picture at (x, y), top row 0."""
    sheet_top = (18, 10, 2)[frame]
    if 28 <= x < 68 and sheet_top <= y < 28:
        return LINE if (y - sheet_top) % 4 == 3 and 32 <= x < 64 else SHEET
    if 8 <= x < 88 and 24 <= y < 56:
        if y == 28 and 26 <= x < 70:
            return SLOT
        if (x - 78) ** 2 + (y - 44) ** 2 <= 9:
            return LAMP
        return BODY_TOP if y < 32 else BODY
    if 10 <= x < 86 and 56 <= y < 60:
        return SHADOW
    return MAGENTA


def rows(frame):
    """Rows bottom-up, as bitmaps store them."""
    return [[printer_pixel(x, y, frame) for x in range(WIDTH)] for y in reversed(range(HEIGHT))]


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def file_header(size, offset):
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset)


def info_header(bits, compression=0, used=0, image=0):
    return struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, bits, compression, image, 2835, 2835, used, 0)


def write_bmp(path, header, extra, pixels):
    offset = 14 + len(header) + len(extra)
    path.write_bytes(file_header(offset + len(pixels), offset) + header + extra + pixels)


def bmp24(path, frame):
    pixels = b"".join(pad(b"".join(bytes((b, g, r)) for r, g, b in row)) for row in rows(frame))
    write_bmp(path, info_header(24, image=len(pixels)), b"", pixels)


def palette_of(frame, entries):
    colours = sorted({c for row in rows(frame) for c in row})
    return colours + [(0, 0, 0)] * (entries - len(colours))


def indexed(frame, colours):
    index = {c: i for i, c in enumerate(colours)}
    return b"".join(pad(bytes(index[c] for c in row)) for row in rows(frame))


def bmp8(path, frame, used):
    colours = palette_of(frame, used or 256)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    pixels = indexed(frame, colours)
    write_bmp(path, info_header(8, used=used, image=len(pixels)), table, pixels)


def bmp8core(path, frame):
    colours = palette_of(frame, 256)
    header = struct.pack("<IHHHH", 12, WIDTH, HEIGHT, 1, 8)
    table = b"".join(bytes((b, g, r)) for r, g, b in colours)
    write_bmp(path, header, table, indexed(frame, colours))


def bmp565(path, frame):
    def word(c):
        r, g, b = c
        return struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
    pixels = b"".join(pad(b"".join(word(c) for c in row)) for row in rows(frame))
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write_bmp(path, info_header(16, compression=3, image=len(pixels)), masks, pixels)


def bmp32bf(path, frame):
    pixels = b"".join(b"".join(bytes((b, g, r, 0)) for r, g, b in row) for row in rows(frame))
    masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    write_bmp(path, info_header(32, compression=3, image=len(pixels)), masks, pixels)


def ink_pixel(x, y, s):
    """A blue ink drop."""
    u, v = (x + 0.5) / s, (y + 0.5) / s
    in_round = (u - 0.5) ** 2 + (v - 0.62) ** 2 <= 0.3 ** 2
    in_tip = 0.08 <= v <= 0.62 and abs(u - 0.5) <= (v - 0.08) * 0.55
    if in_round or in_tip:
        return (30, 90, 220, 255) if u < 0.42 or v > 0.5 else (120, 170, 255, 255)
    return (0, 0, 0, 0)


def warn_pixel(x, y, s):
    """A yellow triangle with a black mark."""
    u, v = (x + 0.5) / s, (y + 0.5) / s
    if 0.1 <= v <= 0.92 and abs(u - 0.5) <= (v - 0.1) * 0.6:
        edge = abs(u - 0.5) >= (v - 0.1) * 0.6 - 0.08 or v >= 0.84
        mark = abs(u - 0.5) <= 0.06 and (0.35 <= v <= 0.66 or 0.72 <= v <= 0.8)
        return (0, 0, 0, 255) if edge or mark else (255, 210, 0, 255)
    return (0, 0, 0, 0)


def blink_pixel(x, y, s):
    """A red lamp with a white rim."""
    d = ((x + 0.5) / s - 0.5) ** 2 + ((y + 0.5) / s - 0.5) ** 2
    if d <= 0.3 ** 2:
        return (230, 30, 30, 255)
    if d <= 0.42 ** 2:
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def write_ico(path, draw, sizes=(16, 32)):
    images = []
    for s in sizes:
        header = struct.pack("<IiiHHIIiiII", 40, s, s * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = b"".join(bytes((b, g, r, a)) for y in reversed(range(s))
                       for r, g, b, a in (draw(x, y, s) for x in range(s)))
        mask_rows = []
        for y in reversed(range(s)):
            bits = 0
            for x in range(s):
                if draw(x, y, s)[3] == 0:
                    bits |= 1 << (s - 1 - x)
            mask_rows.append(pad(bits.to_bytes(s // 8, "big")))
        images.append(header + xor + b"".join(mask_rows))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for s, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    path.write_bytes(struct.pack("<HHH", 0, 1, len(sizes)) + entries + b"".join(images))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for frame in range(3):
        bmp24(out / f"printer{frame + 1}.bmp", frame)
    bmp8(out / "printer8.bmp", 0, 0)
    bmp8(out / "printer8used.bmp", 1, 16)
    bmp565(out / "printer565.bmp", 2)
    bmp32bf(out / "printer32bf.bmp", 0)
    bmp8core(out / "printercore.bmp", 1)
    write_ico(out / "ink.ico", ink_pixel)
    write_ico(out / "warn.ico", warn_pixel)
    write_ico(out / "blink.ico", blink_pixel)


if __name__ == "__main__":
    main()
