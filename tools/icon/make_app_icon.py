#!/usr/bin/env python3
"""Writes the program's icon, a rounded square in the app's primary green with
a white "H", anti-aliased by supersampling: host/win/halvora.ico in seven
sizes, and the 512 px PNG the screens show (assets/icon/halvora-icon-512.png,
with --png). Standard library only; run it again after changing the look."""
import struct
import sys
import zlib
from pathlib import Path

SIZES = [16, 20, 24, 32, 48, 64, 256]
GREEN = (0x1D, 0x5A, 0x47)
WHITE = (0xFF, 0xFF, 0xFF)
SUPER = 4


def inside_rounded(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_h(x, y, size):
    # Two stems and a bar, in units of the icon's size.
    u = x / size
    v = y / size
    if not 0.26 <= v <= 0.74:
        return False
    stem = 0.13
    if 0.28 <= u <= 0.28 + stem or 0.72 - stem <= u <= 0.72:
        return True
    return 0.28 <= u <= 0.72 and 0.445 <= v <= 0.555


def pixels(size):
    rows = []
    radius = size * 0.22
    for py in range(size):
        row = bytearray()
        for px in range(size):
            covered = 0
            letter = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    x = px + (sx + 0.5) / SUPER
                    y = py + (sy + 0.5) / SUPER
                    if inside_rounded(x, y, size, radius):
                        covered += 1
                        if inside_h(x, y, size):
                            letter += 1
            total = SUPER * SUPER
            if covered == 0:
                row += bytes((0, 0, 0, 0))
                continue
            t = letter / covered
            colour = [round(GREEN[i] * (1 - t) + WHITE[i] * t) for i in range(3)]
            row += bytes(colour + [round(255 * covered / total)])
        rows.append(bytes(row))
    return rows


def png(size):
    raw = b"".join(b"\x00" + row for row in pixels(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    root = Path(__file__).resolve().parents[2]
    if len(sys.argv) > 1 and sys.argv[1] == "--png":
        out = Path(sys.argv[2]) if len(sys.argv) > 2 else root / "assets/icon/halvora-icon-512.png"
        out.write_bytes(png(512))
        return
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "host/win/halvora.ico"
    images = [png(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        dim = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out.write_bytes(directory + entries + b"".join(images))


if __name__ == "__main__":
    main()
