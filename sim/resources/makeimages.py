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
Marks of the ink meter (the image library's), each in 32, 24, 16 and 12
pixels square: markwarn<size>.bmp (a yellow triangle with "!") and
markerror<size>.bmp (a red disc with a white cross), 24 bits, white outside
the mark; their masks markwarn<size>mask.bmp and markerror<size>mask.bmp,
1 bit, black on the mark and white elsewhere.

Pictures of the small dialogs and the ink-package pop-up:
  ts_ink1.bmp .. ts_ink3.bmp   160 x 120, 24 bits: a cartridge being replaced
  ts_jam.bmp                   160 x 120, 8 bits: a sheet stuck in the printer
  pkg_<code>.bmp               120 x 150 ink packages, one per colour code, in
                               1 (121 pixels wide), 4, 8 and 24 bits

Monitoring settings dialogs:
  envonoff.bmp                  32 x 16, 24 bits: the off and on pictures of
                                the notification list, navy where transparent
  envprev0.bmp .. envprev2.bmp  105 x 80, 24 bits: a task bar with tray icon 0
                                to 2 in its notification area
  envprevnone.bmp               the same task bar without an icon
  envtray.ico, envsound.ico     a small printer and a loudspeaker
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


MARK_SIZES = (32, 24, 16, 12)
WHITE = (255, 255, 255)


def warn_mark_pixel(x, y, s):
    """A yellow triangle with a black rim and "!"; None outside."""
    u, v = (x + 0.5) / s, (y + 0.5) / s
    half = (v - 0.06) * 0.53
    if not (0.06 <= v <= 0.94 and abs(u - 0.5) <= half):
        return None
    rim = 1.2 / s
    if v >= 0.94 - rim or abs(u - 0.5) >= half - rim * 1.2:
        return (0, 0, 0)
    if abs(u - 0.5) <= max(0.06, 0.6 / s) and (0.36 <= v <= 0.66 or 0.74 <= v <= 0.84):
        return (0, 0, 0)
    return (255, 200, 0)


def error_mark_pixel(x, y, s):
    """A red disc with a dark rim and a white cross; None outside."""
    du, dv = (x + 0.5) / s - 0.5, (y + 0.5) / s - 0.5
    d = (du * du + dv * dv) ** 0.5
    if d > 0.47:
        return None
    if d > 0.47 - 1.2 / s:
        return (140, 0, 0)
    bar = max(0.07, 0.6 / s)
    if d <= 0.3 and (abs(du - dv) <= bar or abs(du + dv) <= bar):
        return WHITE
    return (220, 20, 20)


def bmp_square24(path, size, draw):
    rows_ = [[draw(x, y, size) or WHITE for x in range(size)] for y in reversed(range(size))]
    pixels = b"".join(pad(b"".join(bytes((b, g, r)) for r, g, b in row)) for row in rows_)
    header = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    write_bmp(path, header, b"", pixels)


def bmp_mask1(path, size, draw):
    """1 bit: index 0 black (on the mark), index 1 white."""
    data = b""
    for y in reversed(range(size)):
        bits = 0
        for x in range(size):
            if draw(x, y, size) is None:
                bits |= 1 << (31 - x)
        data += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 1, 0, len(data), 2835, 2835, 2, 0)
    table = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    write_bmp(path, header, table, data)


def info_header_of(width, height, bits, used=0, image=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image, 2835, 2835, used, 0)


def write_picture(path, width, height, pixel, bits, used=0):
    """Any picture in 1, 4, 8 or 24 bits; pixel(x, y) gives an RGB triple,
    y = 0 the top row. Indexed pictures get a table of their own colours,
    padded to 2^bits entries unless used names the count."""
    grid = [[pixel(x, y) for x in range(width)] for y in reversed(range(height))]
    if bits == 24:
        data = b"".join(pad(b"".join(bytes((b, g, r)) for r, g, b in row)) for row in grid)
        write_bmp(path, info_header_of(width, height, 24, image=len(data)), b"", data)
        return
    colours = sorted({c for row in grid for c in row})
    if len(colours) > (1 << bits):
        raise ValueError(f"{path.name}: {len(colours)} colours for {bits} bits")
    entries = used or (1 << bits)
    colours += [(0, 0, 0)] * (entries - len(colours))
    index = {c: i for i, c in enumerate(colours)}
    per_byte = 8 // bits
    data = b""
    for row in grid:
        packed = bytearray()
        for start in range(0, width, per_byte):
            value = 0
            for k in range(per_byte):
                i = index[row[start + k]] if start + k < width else 0
                value = value << bits | i
            packed.append(value)
        data += pad(bytes(packed))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    write_bmp(path, info_header_of(width, height, bits, used=used, image=len(data)), table, data)


OUTLINE = (40, 40, 48)

# Colour codes of the ink packages: (file name part, ink colour).
PACKAGES = {
    "bk": (30, 30, 30), "c": (0, 160, 220), "m": (220, 0, 120), "y": (250, 210, 0),
    "lc": (120, 200, 240), "lm": (240, 140, 200), "dy": (190, 160, 0), "gr": (140, 140, 140),
    "ph": (60, 60, 60), "mb": (90, 90, 90), "rd": (220, 30, 30), "bl": (30, 60, 200),
    "clr": (200, 220, 230), "cl": (170, 170, 170),
}


def package_pixel(colour, two_colours=False):
    """An ink package: a box with a coloured band and a drop on its front."""
    def pixel(x, y):
        ink = colour
        line = colour if two_colours else OUTLINE
        if not (14 <= x < 106 and 8 <= y < 142):
            return WHITE
        if x < 17 or x >= 103 or y < 11 or y >= 139:
            return line
        if y < 50:
            return ink
        if (x - 60) ** 2 * 1.0 + (y - 100) ** 2 * 1.0 <= 18 ** 2 or (72 <= y < 100 and abs(x - 60) <= (y - 72) * 0.64):
            return ink
        if y in (56, 60) and 26 <= x < 94:
            return line
        return WHITE
    return pixel


def trouble_pixel(frame):
    """A printer with its cover open; the cartridge rises out of it (frames
    0 to 2)."""
    def pixel(x, y):
        top = (70, 48, 26)[frame]
        if 60 <= x < 100 and top <= y < top + 30:
            return (0, 160, 220) if y < top + 10 else (230, 230, 235)
        if 20 <= x < 140 and 70 <= y < 110:
            if 30 <= x < 130 and y < 76:
                return (20, 20, 24)
            return (90, 100, 120)
        if 20 <= x < 140 and 40 <= y < 70 and x - 20 < (70 - y) * 0.4:
            return (60, 70, 90)
        return (235, 240, 245)
    return pixel


def jam_pixel(x, y):
    if 30 <= x < 130 and 60 <= y < 110:
        return (90, 100, 120)
    if 45 <= x < 115 and 20 <= y < 75 and abs((x - 45) - (y - 20) * 0.3) < 60:
        return (250, 250, 250) if (x + y) % 12 else (180, 180, 180)
    if (x - 80) ** 2 + (y - 40) ** 2 <= 6 ** 2:
        return (230, 30, 30)
    return (235, 240, 245)


NAVY = (0, 0, 128)
TRAY_GREEN = (0, 200, 0)       # tray icon 0's lamp
TRAY_MAGENTA = (220, 0, 160)   # tray icon 1's sheet
TRAY_BLUE = (30, 90, 220)      # tray icon 2's drop
SKY = (200, 214, 230)
TASKBAR = (60, 70, 100)
TRAY_AREA = (40, 48, 72)


def printer_icon(sheet, lamp):
    """A printer icon; sheet is the colour of the sheet on top (None: white)."""
    def pixel(x, y, s):
        u, v = (x + 0.5) / s, (y + 0.5) / s
        if 0.28 <= u <= 0.72 and 0.06 <= v <= 0.42:
            return (sheet or SHEET) + (255,)
        if 0.08 <= u <= 0.92 and 0.38 <= v <= 0.82:
            if (u - 0.78) ** 2 + (v - 0.6) ** 2 <= 0.07 ** 2:
                return lamp + (255,)
            return (BODY_TOP if v < 0.5 else BODY) + (255,)
        return (0, 0, 0, 0)
    return pixel


def drop_icon(x, y, s):
    u, v = (x + 0.5) / s, (y + 0.5) / s
    if (u - 0.5) ** 2 + (v - 0.62) ** 2 <= 0.3 ** 2 or (0.08 <= v <= 0.62 and abs(u - 0.5) <= (v - 0.08) * 0.55):
        return TRAY_BLUE + (255,)
    return (0, 0, 0, 0)


TRAY_ICONS = (printer_icon(None, TRAY_GREEN), printer_icon(TRAY_MAGENTA, TRAY_GREEN), drop_icon)


def speaker_icon(x, y, s):
    u, v = (x + 0.5) / s, (y + 0.5) / s
    if 0.12 <= u <= 0.34 and 0.36 <= v <= 0.64:
        return (40, 40, 40, 255)
    if 0.34 <= u <= 0.58 and abs(v - 0.5) <= 0.14 + (u - 0.34) * 1.4:
        return (40, 40, 40, 255)
    d = ((u - 0.5) ** 2 + (v - 0.5) ** 2) ** 0.5
    if u > 0.64 and (0.3 <= d <= 0.36 or 0.42 <= d <= 0.48):
        return (0, 120, 200, 255)
    return (0, 0, 0, 0)


def write_rgb_bmp(path, width, height, pixel):
    """A 24-bit bitmap; pixel(x, y) gives (r, g, b), top row 0."""
    rows_ = [[pixel(x, y) for x in range(width)] for y in reversed(range(height))]
    data = b"".join(pad(b"".join(bytes((b, g, r)) for r, g, b in row)) for row in rows_)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    path.write_bytes(file_header(offset + len(data), offset) + header + data)


def onoff_pixel(x, y):
    on = x >= 16
    u, v = (x % 16) + 0.5, y + 0.5
    d = ((u - 8) ** 2 + (v - 8) ** 2) ** 0.5
    if on:
        check = (4 <= u <= 7 and abs(v - (u + 4)) <= 1.2) or (7 <= u <= 12 and abs(v - (18 - u)) <= 1.2)
        if d <= 6.5:
            return (255, 255, 255) if check else (0, 160, 60)
    elif 4.5 <= d <= 6.5:
        return (128, 128, 128)
    return NAVY


def preview_pixel(icon):
    """The notification area at the bottom right of a desktop (105 x 80, the
    registration prompt's frame size), with the icon or without one."""
    def pixel(x, y):
        if y < 52:
            return SKY
        if 60 <= x < 100 and 56 <= y < 76:
            if icon is not None and 72 <= x < 88 and 58 <= y < 74:
                r, g, b, a = icon(x - 72, y - 58, 16)
                if a:
                    return (r, g, b)
            return TRAY_AREA
        return TASKBAR
    return pixel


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
    for size in MARK_SIZES:
        for name, draw in (("markwarn", warn_mark_pixel), ("markerror", error_mark_pixel)):
            bmp_square24(out / f"{name}{size}.bmp", size, draw)
            bmp_mask1(out / f"{name}{size}mask.bmp", size, draw)
    for frame in range(3):
        write_picture(out / f"ts_ink{frame + 1}.bmp", 160, 120, trouble_pixel(frame), 24)
    write_picture(out / "ts_jam.bmp", 160, 120, jam_pixel, 8)
    depths = {"c": 8, "m": 4, "y": 1, "lc": 8}
    for code, colour in PACKAGES.items():
        bits = depths.get(code, 24)
        width = 121 if bits == 1 else 120
        write_picture(out / f"pkg_{code}.bmp", width, 150, package_pixel(colour, bits == 1), bits,
                      used=5 if code == "lc" else 0)
    write_rgb_bmp(out / "envonoff.bmp", 32, 16, onoff_pixel)
    for n, icon in enumerate(TRAY_ICONS):
        write_rgb_bmp(out / f"envprev{n}.bmp", 105, 80, preview_pixel(icon))
    write_rgb_bmp(out / "envprevnone.bmp", 105, 80, preview_pixel(None))
    write_ico(out / "envtray.ico", printer_icon(None, TRAY_GREEN))
    write_ico(out / "envsound.ico", speaker_icon)


if __name__ == "__main__":
    main()
