#!/usr/bin/env python3
"""Fails when a resource script (with the scripts it includes) gives two
resources of one type the same id: the resource compiler keeps one of them
without a word, so a stand-in text or picture would silently replace
another. Ids are resolved through the #define lines of the given headers.
Usage: check-resource-ids.py script.rc [header.h ...]"""
import os
import re
import sys

TYPES = ("BITMAP", "ICON", "DIALOG", "DIALOGEX", "MENU", "MENUEX", "RCDATA", "WAVE", "VERSIONINFO")


def defines(headers):
    ids = {}
    for header in headers:
        for line in open(header, encoding="utf-8", errors="replace"):
            m = re.match(r"#define\s+(\w+)\s+(\d+)", line)
            if m:
                ids[m.group(1)] = int(m.group(2))
    return ids


def lines_of(path):
    folder = os.path.dirname(path)
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r'\s*#include\s+"(.+)"', line)
        if m and os.path.exists(os.path.join(folder, m.group(1))):
            yield from lines_of(os.path.join(folder, m.group(1)))
            continue
        yield os.path.basename(path), line


def main():
    script, headers = sys.argv[1], sys.argv[2:]
    ids = defines(headers)

    def value(token):
        return int(token) if token.isdigit() else ids.get(token)

    seen = {}
    in_strings = False
    for name, line in lines_of(script):
        text = line.strip()
        if text.startswith("STRINGTABLE"):
            in_strings = True
            continue
        if in_strings:
            if text == "END":
                in_strings = False
                continue
            m = re.match(r"(\w+)\s*,?\s*\S", text)
            if m and value(m.group(1)) is not None and m.group(1) != "BEGIN":
                seen.setdefault(("STRING", value(m.group(1))), []).append((name, m.group(1)))
            continue
        m = re.match(r"(\w+)\s+(\w+)\b", text)
        if m and m.group(2) in TYPES and value(m.group(1)) is not None:
            seen.setdefault((m.group(2).replace("DIALOGEX", "DIALOG"), value(m.group(1))), []).append(
                (name, m.group(1)))
    clashes = {key: places for key, places in seen.items() if len(places) > 1}
    for (kind, number), places in sorted(clashes.items()):
        print(f"{script}: {kind} {number} given more than once: {places}")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
