#!/usr/bin/env python3
"""Cuts a metafile's own area out of LibreOffice's PNG of it, which centres the drawing at its
natural size (96 pixels an inch) on a whole page. Usage: crop_page.py METAFILE PNG."""
import struct
import sys
import zlib


def natural_size(path):
    data = open(path, 'rb').read()
    if data[40:44] == b' EMF':
        left, top, right, bottom = struct.unpack_from('<4i', data, 24)  # frame, 0.01 mm
        return round((right - left) / 100 * 96 / 25.4), round((bottom - top) / 100 * 96 / 25.4)
    key, _, left, top, right, bottom, inch = struct.unpack_from('<IHhhhhH', data, 0)
    if key != 0x9AC6CDD7:
        sys.exit(path + ': no placeable header')
    return round(abs(right - left) * 96 / inch), round(abs(bottom - top) * 96 / inch)


def read_png(path):
    data = open(path, 'rb').read()
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack_from('>I4s', data, pos)
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack_from('>IIBB', body)
            if depth != 8 or colour != 6:
                sys.exit(path + ': not 8-bit RGBA')
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = prev[x], prev[x - 4] if x >= 4 else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + bytes(r) for r in rows)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
                           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


meta, png = sys.argv[1], sys.argv[2]
w, h = natural_size(meta)
page_w, page_h, rows = read_png(png)
left, top = (page_w - w) // 2, (page_h - h) // 2
write_png(png, w, h, [r[left * 4:(left + w) * 4] for r in rows[top:top + h]])
