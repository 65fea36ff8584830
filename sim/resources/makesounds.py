#!/usr/bin/env python3
"""Writes the notification sounds of the stand-in sound library: one short
tone per sound id of the status rows (8 kHz, 8 bits, mono, 120 ms), named
s<id>.wav, into the folder given. Each id has its own pitch."""
import math
import struct
import sys
from pathlib import Path

RATE = 8000
SOUNDS = {16001: 880, 16003: 660, 16007: 520, 16008: 990, 16009: 440, 16010: 740, 16011: 590}


def tone(frequency, milliseconds=120):
    count = RATE * milliseconds // 1000
    samples = bytes(int(128 + 90 * math.sin(2 * math.pi * frequency * i / RATE)) for i in range(count))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", count) + samples
    if len(samples) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for sound, frequency in SOUNDS.items():
        (out / f"s{sound}.wav").write_bytes(tone(frequency))


if __name__ == "__main__":
    main()
