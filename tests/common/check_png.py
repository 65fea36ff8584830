#!/usr/bin/env python3
"""Decodes the pictures PngSample wrote and compares every pixel."""
import glob, os, struct, sys, zlib

def pixel(kind, x, y, c):
    if kind == 0:
        return (x * 7 + y * 13 + c * 50) & 0xFF
    if kind == 1:
        return 255 if ((x // 8 + y // 8) & 1) else c * 40
    v = (x * 1103515245 + y * 12345 + c * 2654435761) & 0xFFFFFFFF
    v ^= v >> 13
    v = (v * 0x5bd1e995) & 0xFFFFFFFF
    return v >> 24

def decode(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) == crc, 'crc of ' + kind.decode()
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    w, h = header[0], header[1]
    raw = zlib.decompress(idat)
    stride = w * 3
    assert len(raw) == h * (stride + 1), 'size'
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        assert f in (0, 2), 'filter'
        if f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        rows.append(line)
        prev = line
    return w, h, rows

folder = sys.argv[1]
files = sorted(glob.glob(os.path.join(folder, 'png*.png')))
assert len(files) == 12, 'pictures written: %d' % len(files)
assert not os.path.exists(os.path.join(folder, 'refused.png'))
for path in files:
    kind = int(os.path.basename(path).split('_')[1])
    w, h, rows = decode(path)
    for y in range(h):
        for x in range(w):
            for c in range(3):
                assert rows[y][x * 3 + c] == pixel(kind, x, y, c), '%s: pixel %d,%d' % (path, x, y)
print('%d pictures decoded exactly' % len(files))
