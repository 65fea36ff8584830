#!/usr/bin/env python3
"""Turns the readable model-table sources (tables/*.tbl) into the word files
of lvres (little-endian signed 16-bit), their index tables.txt and lvres.rc.

Usage: lvresgen.py <source dir> <output dir>

A source file starts with "type T", "id N" and "kind K" lines; '#' starts a
comment. Kinds and their bodies:
  words     any integers, written as they stand
  list      integers; written as count, then the values
  rows      "width W", "rows N", "default v...", "row K: v..."; written as W,
            then N rows of W words (rows not given take the default)
  rowlist   "width W" and one row per line; written as row count, then rows
  counted   "ID: v..." per line; written as count, then {ID, n, n values}
  layouts   "ID GROUPS WORDS:" then GROUPS lines of WORDS values; written as
            {ID, GROUPS, WORDS, values} per entry and an end marker -1
  dotmask   "bpp B": the dot-mask lookup tables, computed (see dot_masks)
"""
import os
import struct
import sys


def ints(text):
    return [int(v, 0) for v in text.replace(',', ' ').split()]


def parse(path):
    head, body = {}, []
    with open(path) as f:
        for raw in f:
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            key = line.split()[0]
            if key in ('type', 'id', 'kind') and key not in head:
                head[key] = line.split()[1]
            else:
                body.append(line)
    return int(head['type']), int(head['id']), head['kind'], body


def build_rows(body):
    width = rows = 0
    default, given = [], {}
    for line in body:
        key, _, rest = line.partition(' ')
        if key == 'width':
            width = int(rest)
        elif key == 'rows':
            rows = int(rest)
        elif key == 'default':
            default = ints(rest)
        elif key == 'row':
            k, _, values = rest.partition(':')
            given[int(k)] = ints(values)
    out = [width]
    for k in range(rows):
        row = given.get(k, default)
        if len(row) != width:
            raise ValueError('row %d has %d words, not %d' % (k, len(row), width))
        out += row
    return out


def build_rowlist(body):
    width = int(body[0].split()[1])
    rows = [ints(line) for line in body[1:]]
    for r in rows:
        if len(r) != width:
            raise ValueError('weave row of %d words, not %d' % (len(r), width))
    return [len(rows)] + [w for r in rows for w in r]


def build_counted(body):
    out = [len(body)]
    for line in body:
        ident, _, values = line.partition(':')
        v = ints(values)
        out += [int(ident, 0), len(v)] + v
    return out


def build_layouts(body):
    out, i = [], 0
    while i < len(body):
        head, _, _ = body[i].partition(':')
        ident, groups, words = ints(head)
        out += [ident, groups, words]
        for g in range(groups):
            v = ints(body[i + 1 + g])
            if len(v) != words:
                raise ValueError('layout %d group %d has %d words' % (ident, g, len(v)))
            out += v
        i += 1 + groups
    return out + [-1]


def mask_table(bpp, keep, pack, slot):
    """One 256-entry table: keep(p) says whether pixel p (0 = leftmost) of a
    source byte belongs to the pass; with pack the kept pixels move together
    into output slot `slot` (each slot is pixels-per-byte / H pixels wide)."""
    ppb = 8 // bpp
    top = (1 << bpp) - 1
    table = []
    for byte in range(256):
        out, n = 0, 0
        for p in range(ppb):
            if not keep(p):
                continue
            pixel = (byte >> (8 - bpp * (p + 1))) & top
            pos = slot + n if pack else p
            out |= pixel << (8 - bpp * (pos + 1))
            n += 1
        table.append(out)
    return table


def packed_block(bpp, h):
    """H x H tables: row i keeps the pixels p with p mod H == H - 1 - i; column
    j takes source byte j of a group of H and packs its kept pixels into the
    j-th part of the output byte."""
    ppb = 8 // bpp
    words = []
    for i in range(h):
        for j in range(h):
            words += mask_table(bpp, lambda p, i=i: p % h == h - 1 - i, True, j * (ppb // h))
    return words


def plain_block(bpp, r):
    """R tables for one horizontal pass: row i keeps the pixels p with
    p mod R == R - 1 - i, in place."""
    words = []
    for i in range(r):
        words += mask_table(bpp, lambda p, i=i: p % r == r - 1 - i, False, 0)
    return words


def dot_masks(bpp):
    words = [0]
    words += packed_block(bpp, 2)   # byte offset 2
    words += packed_block(bpp, 4)   # 2050
    words += plain_block(bpp, 2)    # 10242: H = 1, R <= 2, index table of R = 2
    words += plain_block(bpp, 4)    # 11266: H = 1, R = 4, index table of R = 4
    if bpp == 1:
        words += packed_block(bpp, 8)  # 13314: H = 8
    return words


def build(kind, body):
    if kind == 'words':
        return [w for line in body for w in ints(line)]
    if kind == 'list':
        v = [w for line in body for w in ints(line)]
        return [len(v)] + v
    if kind == 'rows':
        return build_rows(body)
    if kind == 'rowlist':
        return build_rowlist(body)
    if kind == 'counted':
        return build_counted(body)
    if kind == 'layouts':
        return build_layouts(body)
    if kind == 'dotmask':
        return dot_masks(int(body[0].split()[1]))
    raise ValueError('unknown kind ' + kind)


def main():
    src, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    index, rc = [], ['// Generated by lvresgen.py from modeldata/tables; do not edit.']
    for name in sorted(os.listdir(src)):
        if not name.endswith('.tbl'):
            continue
        try:
            rtype, rid, kind, body = parse(os.path.join(src, name))
            words = build(kind, body)
        except (KeyError, ValueError, IndexError) as e:
            sys.exit('%s: %s' % (name, e))
        for w in words:
            if not -32768 <= w <= 65535:
                sys.exit('%s: word %d out of 16 bits' % (name, w))
        data = b''.join(struct.pack('<H', w & 0xFFFF) for w in words)
        fname = '%d_%d.bin' % (rtype, rid)
        with open(os.path.join(out, fname), 'wb') as f:
            f.write(data)
        index.append('%d %d %s' % (rtype, rid, fname))
        rc.append('%d %d "%s"' % (rid, rtype, os.path.join(out, fname).replace('\\', '/')))
    with open(os.path.join(out, 'tables.txt'), 'w') as f:
        f.write('\n'.join(index) + '\n')
    with open(os.path.join(out, 'lvres.rc'), 'w') as f:
        f.write('\n'.join(rc) + '\n')


if __name__ == '__main__':
    main()
