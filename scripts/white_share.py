#!/usr/bin/env python3
"""Share of near-white pixels (every channel at least 248) in rectangles of
a PNG picture, for the end-to-end run's check that a saved picture holds
none of the window's controls (the name field is a white box).
Usage: white_share.py PICTURE SCALE X,Y,W,H ...  (rectangles in window pixels,
SCALE the picture's pixels per window pixel). Prints one share per rectangle."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit(f"{path}: only 8-bit RGB or RGBA without interlace")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    width, height, channels, rows = read_png(sys.argv[1])
    scale = float(sys.argv[2])
    for rect in sys.argv[3:]:
        x, y, w, h = (round(int(v) * scale) for v in rect.split(","))
        white = total = 0
        for row in rows[y:min(y + h, height)]:
            for px in range(x, min(x + w, width)):
                r, g, b = row[px * channels:px * channels + 3]
                total += 1
                white += r >= 248 and g >= 248 and b >= 248
        print(f"{white / max(1, total):.3f}")


if __name__ == "__main__":
    main()
