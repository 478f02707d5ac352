#!/usr/bin/env python3
"""Makes app/shell/windows/zarnhollow.ico from the window's own 32 x 32 icon (the PNG bytes in
app/shell/icon.cpp), each stored as a PNG inside the icon file. The 32-pixel image is the mark
itself; every other size Explorer shows is drawn anew at that size from the mark's own parts (its
fill and outline colours, the radii of its diamond, the corners of its background's gradient), with
hard edges and no blur, so that the large sizes are not the small mark's pixels blown up.

    scripts/make-windows-icon.py
"""
import re
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SIZES = (16, 24, 32, 48, 64, 128, 256)


def window_icon_png():
    text = (ROOT / "app/shell/icon.cpp").read_text()
    body = text[text.index("kIconPng[] = {"):]
    body = body[: body.index("};")]
    return bytes(int(b, 16) for b in re.findall(r"0x[0-9a-f]{2}", body))


def decode_rgb_png(data):
    """The rows of an 8-bit RGB PNG without interlace, as lists of (r, g, b)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        chunk = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert (depth, colour, interlace) == (8, 2, 0)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 3 : x * 3 + 3]) for x in range(width)])
        prev = line
    return rows


def encode_rgba_png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for (r, g, b) in row for v in (r, g, b, 255)) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def mark_parts(rows):
    """The mark's diamond and background: its two shape colours, the diamond's centre, the
    outer radius (in |dx| + |dy| of pixel centres) of the fill and of the outline, and the
    colours of the four corners, between which the background runs."""
    n = len(rows)
    counts = {}
    for row in rows:
        for c in row:
            counts[c] = counts.get(c, 0) + 1
    fill, outline = sorted(counts, key=counts.get, reverse=True)[:2]
    centre = n / 2

    def radius(colour):
        return max(abs(x + 0.5 - centre) + abs(y + 0.5 - centre)
                   for y in range(n) for x in range(n) if rows[y][x] == colour)

    corners = (rows[0][0], rows[0][n - 1], rows[n - 1][0], rows[n - 1][n - 1])
    return fill, outline, centre, radius(fill), radius(outline), corners


def colour_at(parts, n, u, v):
    """The mark's colour at the point (u, v) of its n-pixel grid."""
    fill, outline, centre, fill_radius, outline_radius, (c00, c10, c01, c11) = parts
    d = abs(u - centre) + abs(v - centre) - 1e-9  # the same on both sides of the centre, whatever the rounding
    if d <= fill_radius:
        return fill
    if d <= outline_radius:
        return outline
    fx = min(max((u - 0.5) / (n - 1), 0), 1)
    fy = min(max((v - 0.5) / (n - 1), 0), 1)
    return tuple(round(c00[i] * (1 - fx) * (1 - fy) + c10[i] * fx * (1 - fy) + c01[i] * (1 - fx) * fy +
                       c11[i] * fx * fy) for i in range(3))


def drawn(rows, size):
    """The mark drawn at `size` pixels: each pixel's centre placed on the mark's grid takes the
    colour there. The mark's own size is the mark itself."""
    n = len(rows)
    if size == n:
        return rows
    parts = mark_parts(rows)
    scale = n / size
    return [[colour_at(parts, n, (x + 0.5) * scale, (y + 0.5) * scale) for x in range(size)] for y in range(size)]


def check_parts(rows):
    """The mark must be what drawn() assumes: at its own pixels' centres the measured parts give
    its diamond pixel for pixel, and its background within one step of the gradient."""
    n = len(rows)
    parts = mark_parts(rows)
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            again = colour_at(parts, n, x + 0.5, y + 0.5)
            if c in parts[:2] or again in parts[:2]:
                assert c == again, (x, y, c, again)
            else:
                assert max(abs(a - b) for a, b in zip(c, again)) <= 1, (x, y, c, again)


def main():
    rows = decode_rgb_png(window_icon_png())
    check_parts(rows)
    images = [encode_rgba_png(drawn(rows, size)) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    (ROOT / "app/shell/windows/zarnhollow.ico").write_bytes(out)


if __name__ == "__main__":
    main()
