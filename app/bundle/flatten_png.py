#!/usr/bin/env python3
# Build step for the artwork: makes sure a rendered PNG has no alpha channel, for images that must
# load as opaque. An 8-bit RGBA PNG is rewritten as RGB over black; an 8-bit RGB PNG is copied.
import struct
import sys
import zlib


def read_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("flatten_png: not a PNG file")
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            upleft = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, upleft)) & 0xFF
            elif kind != 0:
                raise SystemExit(f"flatten_png: bad filter type {kind}")
        rows.append(line)
        prev = line
    return rows


def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: flatten_png.py INPUT.png OUTPUT.png")
    data = open(sys.argv[1], "rb").read()
    header, idat = None, b""
    for kind, payload in read_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", payload)
        elif kind == b"IDAT":
            idat += payload
    if header is None:
        raise SystemExit("flatten_png: no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth == 8 and colour == 2:
        open(sys.argv[2], "wb").write(data)
        return
    if depth != 8 or colour != 6 or interlace != 0:
        raise SystemExit("flatten_png: expected an 8-bit RGB or RGBA PNG without interlacing")
    rows = unfilter(zlib.decompress(idat), width, height, 4)
    out = bytearray()
    for line in rows:
        out.append(0)
        for i in range(0, len(line), 4):
            alpha = line[i + 3]
            out += bytes((line[i + c] * alpha + 127) // 255 for c in range(3))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(out), 9))
    png += chunk(b"IEND", b"")
    open(sys.argv[2], "wb").write(png)


if __name__ == "__main__":
    main()
