#!/usr/bin/env python3
"""Makes the picture-decoder fixtures in this folder, with the pixels each must decode to.

Run from anywhere:  python3 tests/data/codecs/make_fixtures.py
Needs Python 3 and ImageMagick's `convert`. The output is checked in; run again only to change it.

Every fixture NAME.EXT comes with NAME.expected: the decoded picture as an 8-byte header (width and
height, little-endian 32-bit) and then rows top to bottom of B, G, R, A bytes, straight alpha.
NAME.fourth.expected, where present, is the picture a mask decodes to (a 32-bit BMP's fourth byte
kept as alpha). BMP, ICO, PNG, GIF and TIFF references are computed here from the pixels we put in;
BMP and ICO files are written byte by byte here (so every header and compression variant exists),
the others by ImageMagick. JPEG is lossy: its reference is ImageMagick's own decoding, compared
with a tolerance.
"""
import os
import struct
import subprocess

OUT = os.path.dirname(os.path.abspath(__file__))
W, H = 13, 7  # odd width: every bit depth needs row padding


def path(name):
    return os.path.join(OUT, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def write_expected(name, pixels, suffix=".expected"):
    """pixels: rows top to bottom of (r, g, b, a)."""
    h = len(pixels)
    w = len(pixels[0]) if h else 0
    out = bytearray(struct.pack("<II", w, h))
    for row in pixels:
        for r, g, b, a in row:
            out += bytes((b, g, r, a))
    write(name + suffix, out)


def run(*args):
    subprocess.run(args, check=True)


# ---------------------------------------------------------------- reference pictures

def rgb_at(x, y):
    return ((x * 37 + y * 11) & 255, (y * 53 + x * 5 + 5) & 255, (x * y * 7 + 3) & 255)


def rgb_picture(w=W, h=H):
    return [[rgb_at(x, y) + (255,) for x in range(w)] for y in range(h)]


PALETTE16 = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
             (0, 255, 255), (255, 0, 255), (128, 128, 128), (128, 0, 0), (0, 128, 0), (0, 0, 128),
             (128, 128, 0), (0, 128, 128), (128, 0, 128), (192, 64, 32)]
PALETTE2 = [(10, 20, 30), (240, 230, 220)]
PALETTE256 = [((i * 7) & 255, (255 - i) & 255, (i * 13 + 40) & 255) for i in range(256)]


def index_at(x, y, colours):
    if colours == 2:
        return 1 if (x * 3 + y) % 5 == 0 else 0
    if colours == 16:
        return (x + 3 * y) % 16
    return (x * 7 + y * 13) % 256


def palette_for(colours):
    return {2: PALETTE2, 16: PALETTE16, 256: PALETTE256}[colours]


def indexed_picture(colours, w=W, h=H):
    pal = palette_for(colours)
    return [[pal[index_at(x, y, colours)] + (255,) for x in range(w)] for y in range(h)]


def alpha_at(x, y):
    return (x * 20 + y * 30) % 256


# ---------------------------------------------------------------- BMP writing

def pack_rows(w, h, bpp, value_at, top_down=False):
    """Pixel rows in file order (bottom-up unless top_down), each padded to 4 bytes."""
    stride = (w * bpp + 31) // 32 * 4
    data = bytearray()
    order = range(h) if top_down else range(h - 1, -1, -1)
    for y in order:
        row = bytearray()
        if bpp < 8:
            acc, nbits = 0, 0
            for x in range(w):
                acc = (acc << bpp) | value_at(x, y)
                nbits += bpp
                if nbits == 8:
                    row.append(acc)
                    acc, nbits = 0, 0
            if nbits:
                row.append(acc << (8 - nbits))
        else:
            for x in range(w):
                row += value_at(x, y).to_bytes(bpp // 8, "little")
        row += bytes(stride - len(row))
        data += row
    return bytes(data)


def info_header(size, w, h, bpp, compression=0, image_size=0, colours_used=0, masks=None):
    hdr = struct.pack("<IiiHHIIiiII", size, w, h, 1, bpp, compression, image_size, 2835, 2835,
                      colours_used, 0)
    if size >= 52:
        m = list(masks or [0, 0, 0, 0]) + [0] * 4
        hdr += struct.pack("<III", *m[:3])
    if size >= 56:
        hdr += struct.pack("<I", m[3])
    if size >= 108:
        hdr += b"BGRs" + bytes(36) + bytes(12)  # colour space, end points, gamma
    if size >= 124:
        hdr += struct.pack("<IIII", 4, 0, 0, 0)  # intent, profile data, profile size, reserved
    assert len(hdr) == size, (len(hdr), size)
    return hdr


def palette_bytes(pal, entry=4):
    return b"".join(bytes((b, g, r)) + (b"\0" if entry == 4 else b"") for r, g, b in pal)


def bmp_file(dib_header, extra, pixels, bits_offset=None):
    offset = 14 + len(dib_header) + len(extra)
    if bits_offset is None:
        bits_offset = offset
    body = dib_header + extra + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, bits_offset) + body


def indexed_bmp(name, colours, bpp, header=40, colours_used=0, entry=4):
    pal = palette_for(colours)
    used = pal[:colours_used] if colours_used else pal
    pixels = pack_rows(W, H, bpp, lambda x, y: index_at(x, y, colours))
    if header == 12:
        hdr = struct.pack("<IHHHH", 12, W, H, 1, bpp)
    else:
        hdr = info_header(header, W, H, bpp, colours_used=colours_used)
    write(name, bmp_file(hdr, palette_bytes(used, entry), pixels))
    write_expected(name, indexed_picture(colours))


def make_bmps():
    indexed_bmp("bmp_1bit.bmp", 2, 1)
    indexed_bmp("bmp_4bit.bmp", 16, 4)
    indexed_bmp("bmp_8bit.bmp", 256, 8)
    indexed_bmp("bmp_core_8bit.bmp", 256, 8, header=12, entry=3)
    indexed_bmp("bmp_core_1bit.bmp", 2, 1, header=12, entry=3)

    # A palette shorter than the bit depth: the indices it lacks are black.
    pixels = pack_rows(W, H, 8, lambda x, y: index_at(x, y, 256))
    short = PALETTE256[:40]
    write("bmp_8bit_short_palette.bmp",
          bmp_file(info_header(40, W, H, 8, colours_used=40), palette_bytes(short), pixels))
    write_expected("bmp_8bit_short_palette.bmp",
                   [[(short[i] if i < 40 else (0, 0, 0)) + (255,)
                     for i in (index_at(x, y, 256) for x in range(W))] for y in range(H)])

    def rgb24(x, y):
        r, g, b = rgb_at(x, y)
        return b | g << 8 | r << 16

    write("bmp_24bit.bmp", bmp_file(info_header(40, W, H, 24), b"", pack_rows(W, H, 24, rgb24)))
    write_expected("bmp_24bit.bmp", rgb_picture())
    write("bmp_24bit_topdown.bmp",
          bmp_file(info_header(40, W, -H, 24), b"", pack_rows(W, H, 24, rgb24, top_down=True)))
    write_expected("bmp_24bit_topdown.bmp", rgb_picture())
    write("bmp_core_24bit.bmp", bmp_file(struct.pack("<IHHHH", 12, W, H, 1, 24), b"",
                                         pack_rows(W, H, 24, rgb24)))
    write_expected("bmp_core_24bit.bmp", rgb_picture())
    # OS/2 2.x header (64 bytes) and a pixel offset of 0, which some writers leave.
    os2 = struct.pack("<IiiHHIIiiII", 64, W, H, 1, 24, 0, 0, 0, 0, 0, 0) + bytes(24)
    write("bmp_os2v2_24bit_zero_offset.bmp", bmp_file(os2, b"", pack_rows(W, H, 24, rgb24), 0))
    write_expected("bmp_os2v2_24bit_zero_offset.bmp", rgb_picture())
    # A packed DIB: no file header, as a .dib can be.
    write("dib_packed_24bit.dib", info_header(40, W, H, 24) + pack_rows(W, H, 24, rgb24))
    write_expected("dib_packed_24bit.dib", rgb_picture())

    # 16 bits, 5-5-5 without bit fields and 5-6-5 with them; channels scale as v * 255 / max.
    def scale(v, bits):
        top = (1 << bits) - 1
        return (v * 255 + top // 2) // top

    def q(x, y, rb, gb, bb):
        r, g, b = rgb_at(x, y)
        return r >> (8 - rb), g >> (8 - gb), b >> (8 - bb)

    write("bmp_16bit_555.bmp", bmp_file(info_header(40, W, H, 16), b"", pack_rows(
        W, H, 16, lambda x, y: (lambda r, g, b: r << 10 | g << 5 | b)(*q(x, y, 5, 5, 5)))))
    write_expected("bmp_16bit_555.bmp", [[tuple(scale(v, 5) for v in q(x, y, 5, 5, 5)) + (255,)
                                          for x in range(W)] for y in range(H)])
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write("bmp_16bit_565.bmp", bmp_file(info_header(40, W, H, 16, compression=3), masks565, pack_rows(
        W, H, 16, lambda x, y: (lambda r, g, b: r << 11 | g << 5 | b)(*q(x, y, 5, 6, 5)))))
    write_expected("bmp_16bit_565.bmp", [[(scale(q(x, y, 5, 6, 5)[0], 5), scale(q(x, y, 5, 6, 5)[1], 6),
                                           scale(q(x, y, 5, 6, 5)[2], 5), 255)
                                          for x in range(W)] for y in range(H)])
    # 16 bits with alpha bit fields in a 40-byte header (4-4-4-4).
    masks4444 = struct.pack("<IIII", 0x0F00, 0x00F0, 0x000F, 0xF000)

    def argb4444(x, y):
        r, g, b = q(x, y, 4, 4, 4)
        return (alpha_at(x, y) >> 4) << 12 | r << 8 | g << 4 | b
    write("bmp_16bit_alphabitfields.bmp",
          bmp_file(info_header(40, W, H, 16, compression=6), masks4444, pack_rows(W, H, 16, argb4444)))
    write_expected("bmp_16bit_alphabitfields.bmp",
                   [[tuple(scale(v, 4) for v in q(x, y, 4, 4, 4)) + (scale(alpha_at(x, y) >> 4, 4),)
                     for x in range(W)] for y in range(H)])

    # 32 bits without bit fields: the fourth byte is padding for a picture, alpha for a mask.
    def bgrx(x, y):
        r, g, b = rgb_at(x, y)
        return b | g << 8 | r << 16 | alpha_at(x, y) << 24
    write("bmp_32bit.bmp", bmp_file(info_header(40, W, H, 32), b"", pack_rows(W, H, 32, bgrx)))
    write_expected("bmp_32bit.bmp", rgb_picture())
    write_expected("bmp_32bit.bmp", [[rgb_at(x, y) + (alpha_at(x, y),) for x in range(W)] for y in range(H)],
                   ".fourth.expected")

    # 32 bits, version 5 header with an alpha mask: real transparency.
    v5 = info_header(124, W, H, 32, compression=3, masks=[0xFF0000, 0xFF00, 0xFF, 0xFF000000])
    write("bmp_32bit_v5_alpha.bmp", bmp_file(v5, b"", pack_rows(W, H, 32, bgrx)))
    with_alpha = [[rgb_at(x, y) + (alpha_at(x, y),) for x in range(W)] for y in range(H)]
    write_expected("bmp_32bit_v5_alpha.bmp", with_alpha)
    write_expected("bmp_32bit_v5_alpha.bmp", with_alpha, ".fourth.expected")

    # The same with every alpha 0: a picture shows opaque, a mask hides everything.
    def bgr0(x, y):
        return bgrx(x, y) & 0xFFFFFF
    write("bmp_32bit_v5_zero_alpha.bmp", bmp_file(v5, b"", pack_rows(W, H, 32, bgr0)))
    write_expected("bmp_32bit_v5_zero_alpha.bmp", rgb_picture())
    write_expected("bmp_32bit_v5_zero_alpha.bmp", [[rgb_at(x, y) + (0,) for x in range(W)] for y in range(H)],
                   ".fourth.expected")

    # 32 bits, 10-10-10 bit fields in a version 4 header.
    def rgb101010(x, y):
        r, g, b = rgb_at(x, y)
        return (r * 4 + 1) << 20 | (g * 4 + 2) << 10 | (b * 4 + 3)
    v4 = info_header(108, W, H, 32, compression=3, masks=[0x3FF00000, 0x000FFC00, 0x000003FF, 0])
    write("bmp_32bit_101010.bmp", bmp_file(v4, b"", pack_rows(W, H, 32, rgb101010)))
    write_expected("bmp_32bit_101010.bmp",
                   [[tuple((v * 255 + 511) // 1023 for v in ((lambda r, g, b: (r * 4 + 1, g * 4 + 2, b * 4 + 3))(
                       *rgb_at(x, y)))) + (255,) for x in range(W)] for y in range(H)])

    make_rle("bmp_rle8.rle", 8)
    make_rle("bmp_rle4.bmp", 4)
    make_rle("bmp_rle8_topdown.bmp", 8, top_down=True)


# RLE programs: ("run", count, a, b) repeats indices a, b, a, b... (RLE8 uses a only);
# ("abs", [indices]); ("eol",); ("delta", dx, dy); ("eob",). Simulated here for the reference.
RLE_PROGRAM = [
    ("run", 5, 1, 2), ("abs", [3, 4, 5, 6]), ("run", 4, 7, 8), ("eol",),
    ("abs", [9, 10, 11]), ("run", 10, 2, 12), ("eol",),
    ("delta", 4, 1), ("run", 9, 3, 13), ("eol",),
    ("run", 20, 4, 14), ("eol",),  # longer than the row: clipped
    ("run", 6, 5, 15), ("abs", [1, 2, 3, 4, 5]), ("eob",),
]


def encode_rle(program, bpp):
    out = bytearray()
    for op in program:
        if op[0] == "run":
            _, n, a, b = op
            out += bytes((n, a if bpp == 8 else (a << 4 | b)))
        elif op[0] == "abs":
            idx = op[1]
            out += bytes((0, len(idx)))
            if bpp == 8:
                data = bytes(idx)
            else:
                padded = idx + [0] * (len(idx) % 2)
                data = bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
            out += data + bytes(len(data) % 2)
        elif op[0] == "eol":
            out += b"\0\0"
        elif op[0] == "delta":
            out += bytes((0, 2, op[1], op[2]))
        else:
            out += b"\0\1"
    return bytes(out)


def simulate_rle(program, bpp, palette, top_down):
    grid = [[None] * W for _ in range(H)]  # file rows
    x = y = 0

    def put(i):
        nonlocal x
        if x < W and y < H:
            grid[y][x] = i
        x += 1
    for op in program:
        if op[0] == "run":
            _, n, a, b = op
            for k in range(n):
                put(a if bpp == 8 or k % 2 == 0 else b)
        elif op[0] == "abs":
            for i in op[1]:
                put(i)
        elif op[0] == "eol":
            x, y = 0, y + 1
        elif op[0] == "delta":
            x, y = x + op[1], y + op[2]
        else:
            break
    rows = grid if top_down else grid[::-1]
    return [[(palette[i] + (255,)) if i is not None else (0, 0, 0, 0) for i in row] for row in rows]


def make_rle(name, bpp, top_down=False):
    pal = PALETTE16 if bpp == 4 else PALETTE256
    data = encode_rle(RLE_PROGRAM, bpp)
    hdr = info_header(40, W, -H if top_down else H, bpp, compression=1 if bpp == 8 else 2,
                      image_size=len(data))
    write(name, bmp_file(hdr, palette_bytes(pal), data))
    expected = simulate_rle(RLE_PROGRAM, bpp, pal, top_down)
    write_expected(name, expected)
    # A mask (every non-32-bit BMP) is opaque: skipped pixels are black.
    write_expected(name, [[(r, g, b, 255) for r, g, b, _ in row] for row in expected], ".fourth.expected")


# ---------------------------------------------------------------- ICO writing

def icon_dib(w, h, bpp, value_at, mask_at, palette=None, with_mask=True):
    hdr = info_header(40, w, 2 * h, bpp)
    pal = palette_bytes(palette) if palette else b""
    xor = pack_rows(w, h, bpp, value_at)
    andm = pack_rows(w, h, 1, mask_at) if with_mask else b""
    return hdr + pal + xor + andm


def ico_file(images, dir_sizes=None):
    """images: list of bytes; directory entries say 0 x 0 (as for 256) unless dir_sizes given."""
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for i, img in enumerate(images):
        w, h = dir_sizes[i] if dir_sizes else (0, 0)
        out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    return bytes(out)


def mask_at(x, y):
    return 1 if (x + y) % 4 == 0 else 0


def make_icos():
    # 16 x 16 4-bit with a mask, and 24 x 20 32-bit with alpha: the larger one wins.
    small = icon_dib(16, 16, 4, lambda x, y: index_at(x, y, 16), mask_at, PALETTE16)

    def bgra(x, y):
        r, g, b = rgb_at(x, y)
        return b | g << 8 | r << 16 | alpha_at(x, y) << 24
    big = icon_dib(24, 20, 32, bgra, lambda x, y: 0)
    write("ico_two_bmp.ico", ico_file([small, big], dir_sizes=[(16, 16), (24, 20)]))
    write_expected("ico_two_bmp.ico", [[rgb_at(x, y) + (alpha_at(x, y),) for x in range(24)] for y in range(20)])

    # 8-bit with a mask, odd size, and directory sizes of 0.
    eight = icon_dib(W, H, 8, lambda x, y: index_at(x, y, 256), mask_at, PALETTE256)
    write("ico_8bit_mask.ico", ico_file([eight]))
    write_expected("ico_8bit_mask.ico", [[(0, 0, 0, 0) if mask_at(x, y) else PALETTE256[index_at(x, y, 256)] + (255,)
                                          for x in range(W)] for y in range(H)])

    # 32-bit whose alpha is all 0: the AND mask decides.
    def bgr0(x, y):
        r, g, b = rgb_at(x, y)
        return b | g << 8 | r << 16
    noalpha = icon_dib(W, H, 32, bgr0, mask_at)
    write("ico_32bit_mask_only.ico", ico_file([noalpha]))
    write_expected("ico_32bit_mask_only.ico", [[(0, 0, 0, 0) if mask_at(x, y) else rgb_at(x, y) + (255,)
                                                for x in range(W)] for y in range(H)])

    # A PNG entry (32 x 30, with alpha) beside a small BMP one: the PNG is larger.
    png_pixels = [[rgb_at(x, y) + (alpha_at(x, y),) for x in range(32)] for y in range(30)]
    write_pam("tmp_icon.pam", png_pixels)
    run("convert", path("tmp_icon.pam"), "PNG32:" + path("tmp_icon.png"))
    with open(path("tmp_icon.png"), "rb") as f:
        png = f.read()
    write("ico_png.ico", ico_file([small, png]))
    write_expected("ico_png.ico", png_pixels)
    os.remove(path("tmp_icon.pam"))
    os.remove(path("tmp_icon.png"))


# ---------------------------------------------------------------- ImageMagick formats

def write_pam(name, pixels):
    h, w = len(pixels), len(pixels[0])
    head = f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode()
    write(name, head + b"".join(bytes(p) for row in pixels for p in row))


def via_magick(source_pixels, name, *options, expected=None, fmt=""):
    write_pam("tmp_source.pam", source_pixels)
    run("convert", path("tmp_source.pam"), *options, fmt + path(name))
    os.remove(path("tmp_source.pam"))
    write_expected(name, expected if expected is not None else source_pixels)


def magick_decoded(name, *options):
    """ImageMagick's own decoding of a fixture (its first frame), as (r, g, b, a) rows."""
    raw = subprocess.run(["convert", path(name) + "[0]", *options, "-depth", "8", "RGBA:-"], check=True,
                         capture_output=True).stdout
    w, h = [int(v) for v in subprocess.run(["convert", path(name) + "[0]", *options, "-format", "%w %h", "info:"],
                                           check=True, capture_output=True, text=True).stdout.split()]
    return [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)] for y in range(h)]


def transparent_holes(pixels):
    return [[(0, 0, 0, 0) if mask_at(x, y) else p for x, p in enumerate(row)] for y, row in enumerate(pixels)]


def make_pngs():
    strip = ["-strip", "-define", "png:exclude-chunks=date,time"]
    via_magick(rgb_picture(), "png_rgb.png", *strip, fmt="PNG24:")
    with_alpha = [[rgb_at(x, y) + (alpha_at(x, y),) for x in range(W)] for y in range(H)]
    via_magick(with_alpha, "png_rgba.png", *strip, fmt="PNG32:")
    via_magick(indexed_picture(16), "png_palette.png", *strip, fmt="PNG8:")
    via_magick(rgb_picture(), "png_interlaced.png", *strip, "-interlace", "PNG", fmt="PNG24:")
    grey = [[(v, v, v, 255) for v in (rgb_at(x, y)[0] for x in range(W))] for y in range(H)]
    via_magick(grey, "png_grey.png", *strip, "-colorspace", "Gray", "-type", "Grayscale", fmt="PNG:")
    # 16 bits per channel without gamma chunks: read as sRGB, as such files are meant.
    via_magick(rgb_picture(), "png_16bit_nogamma.png", "-strip", "-depth", "16", "-define",
               "png:exclude-chunks=gAMA,cHRM,sRGB,iCCP,bKGD,date,time", fmt="PNG48:")


def make_gifs():
    via_magick(indexed_picture(16), "gif_palette.gif")
    via_magick(indexed_picture(16), "gif_interlaced.gif", "-interlace", "GIF")
    holes = transparent_holes(indexed_picture(16))
    via_magick(holes, "gif_transparent.gif")
    # Two frames: the first one counts.
    write_pam("tmp_a.pam", indexed_picture(16))
    write_pam("tmp_b.pam", indexed_picture(2))
    run("convert", path("tmp_a.pam"), path("tmp_b.pam"), "-set", "delay", "10", path("gif_animated.gif"))
    write_expected("gif_animated.gif", indexed_picture(16))
    # A first frame smaller than the screen, at an offset: the rest of the screen is transparent.
    frame = indexed_picture(16, 5, 3)
    write_pam("tmp_a.pam", frame)
    run("convert", path("tmp_a.pam"), "-repage", f"{W}x{H}+6+2", path("gif_offset_frame.gif"))
    expected = [[(0, 0, 0, 0)] * W for _ in range(H)]
    for y in range(3):
        for x in range(5):
            expected[y + 2][x + 6] = frame[y][x]
    write_expected("gif_offset_frame.gif", expected)
    os.remove(path("tmp_a.pam"))
    os.remove(path("tmp_b.pam"))


def make_tiffs():
    via_magick(rgb_picture(), "tiff_rgb.tif", "-compress", "None", "-alpha", "off")
    via_magick(rgb_picture(), "tiff_lzw.tiff", "-compress", "LZW", "-alpha", "off")
    # Alpha 0 and 255 only: libtiff premultiplies unassociated alpha, so partial alpha loses bits.
    holes = transparent_holes(rgb_picture())
    via_magick(holes, "tiff_rgba.tif", "-compress", "Zip")
    via_magick(indexed_picture(16), "tiff_palette.tif", "-type", "Palette", "-alpha", "off")
    # Two pages: the first one counts.
    write_pam("tmp_a.pam", rgb_picture())
    write_pam("tmp_b.pam", indexed_picture(2))
    run("convert", path("tmp_a.pam"), path("tmp_b.pam"), "-alpha", "off", path("tiff_two_pages.tif"))
    write_expected("tiff_two_pages.tif", rgb_picture())
    os.remove(path("tmp_a.pam"))
    os.remove(path("tmp_b.pam"))
    # Class F fax: bilevel, CCITT Group 3, in a file named .fax.
    bw = [[(255, 255, 255, 255) if index_at(x, y, 2) else (0, 0, 0, 255) for x in range(W)] for y in range(H)]
    via_magick(bw, "fax_group3.fax", "-alpha", "off", "-type", "Bilevel", "-compress", "Fax", fmt="TIFF:")
    via_magick(bw, "tiff_group4.tif", "-alpha", "off", "-type", "Bilevel", "-compress", "Group4")


def smooth_picture(w, h):
    return [[((x * 255) // (w - 1), (y * 255) // (h - 1), ((x + y) * 127) // (w + h), 255) for x in range(w)]
            for y in range(h)]


def make_jpegs():
    pic = smooth_picture(37, 21)  # not a multiple of the 16 x 16 block
    for name, opts in [("jpeg_420.jpg", ["-sampling-factor", "2x2"]),
                       ("jpeg_444.jpeg", ["-sampling-factor", "1x1"]),
                       ("jpeg_progressive.jpe", ["-interlace", "JPEG"]),
                       ("jpeg_grey.jfif", ["-colorspace", "Gray"]),
                       ("jpeg_cmyk.jpg", ["-colorspace", "CMYK"])]:
        write_pam("tmp_source.pam", pic)
        run("convert", path("tmp_source.pam"), "-alpha", "off", "-quality", "92", *opts, "JPEG:" + path(name))
        os.remove(path("tmp_source.pam"))
        write_expected(name, magick_decoded(name))


def make_no_extension():
    # The same picture as png_rgb.png, under a name without extension.
    with open(path("png_rgb.png"), "rb") as f:
        write("no_extension_png", f.read())
    write_expected("no_extension_png", rgb_picture())
    write("metafile.wmf", struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0, 0) + bytes(18))


# ---------------------------------------------------------------- photographs and newer formats

def exif_segment(orientation, big_endian):
    """A JPEG APP1 segment holding an EXIF block with just the orientation tag."""
    e = ">" if big_endian else "<"
    tiff = (b"MM\0*" if big_endian else b"II*\0") + struct.pack(e + "I", 8) + struct.pack(e + "H", 1)
    tiff += struct.pack(e + "HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(e + "I", 0)
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def make_orientations():
    """The eight orientations, each checked against ImageMagick's -auto-orient of the same file."""
    pic = smooth_picture(37, 21)
    write_pam("tmp_source.pam", pic)
    run("convert", path("tmp_source.pam"), "-alpha", "off", "-quality", "95", "JPEG:" + path("tmp_plain.jpg"))
    with open(path("tmp_plain.jpg"), "rb") as f:
        plain = f.read()
    for o in range(1, 9):
        name = f"jpeg_orient_{o}.jpg"
        write(name, plain[:2] + exif_segment(o, big_endian=o in (6, 7)) + plain[2:])
        write_expected(name, magick_decoded(name, "-auto-orient"))
    os.remove(path("tmp_plain.jpg"))
    for o, label in [(5, "LeftTop"), (6, "RightTop"), (8, "LeftBottom")]:
        name = f"tiff_orient_{o}.tif"
        run("convert", path("tmp_source.pam"), "-alpha", "off", "-compress", "None", "-orient", label, path(name))
        write_expected(name, magick_decoded(name, "-auto-orient"))
    os.remove(path("tmp_source.pam"))


def make_float_tiffs():
    for bits in (16, 32, 64):
        name = f"tiff_float{bits}.tif"
        via_magick(rgb_picture(), name, "-alpha", "off", "-compress", "Zip", "-define", "quantum:format=floating-point",
                   "-depth", str(bits))
        write_expected(name, magick_decoded(name))


def make_modern():
    pic = smooth_picture(37, 21)
    via_magick(pic, "webp_lossy.webp", "-quality", "90")
    write_expected("webp_lossy.webp", magick_decoded("webp_lossy.webp"))
    holes = transparent_holes(rgb_picture())
    via_magick(holes, "webp_lossless.webp", "-define", "webp:lossless=true", "-define", "webp:exact=true")
    # Two frames: the first one counts.
    write_pam("tmp_a.pam", rgb_picture())
    write_pam("tmp_b.pam", indexed_picture(2))
    run("convert", path("tmp_a.pam"), path("tmp_b.pam"), "-define", "webp:lossless=true", "-set", "delay", "10",
        path("webp_animated.webp"))
    write_expected("webp_animated.webp", rgb_picture())
    os.remove(path("tmp_a.pam"))
    os.remove(path("tmp_b.pam"))
    for name in ("heic_photo.heic", "avif_photo.avif"):
        via_magick(pic, name, "-quality", "90")
        write_expected(name, magick_decoded(name))


def emf_record(kind, *fields):
    body = struct.pack("<" + "i" * len(fields), *fields)
    return struct.pack("<II", kind, 8 + len(body)) + body


def make_metafiles():
    """An EMF written record by record: two rectangles filled without outline, on a 96 dpi
    reference device so that device units are the picture's pixels. Rectangles cover their left and
    top edges, not their right and bottom ones."""
    w, h = 24, 16
    records = [
        emf_record(39, 1, 0, 0x0000FF, 0),        # CREATEBRUSHINDIRECT 1: solid red (0x00BBGGRR)
        emf_record(37, 1),                        # SELECTOBJECT 1
        emf_record(37, -0x7FFFFFF8),              # SELECTOBJECT the stock null pen (0x80000008)
        emf_record(43, 2, 2, 10, 8),              # RECTANGLE
        emf_record(24, 0x00FF00),                 # SETTEXTCOLOR: not drawn, skipped
        emf_record(39, 2, 0, 0xFF0000, 0),        # CREATEBRUSHINDIRECT 2: solid blue
        emf_record(37, 2),
        emf_record(43, 12, 4, 22, 14),
        emf_record(14, 0, 16, 20),                # EOF
    ]
    frame = (0, 0, round(w * 2540 / 96), round(h * 2540 / 96))
    header_body = struct.pack("<iiii", 0, 0, w - 1, h - 1) + struct.pack("<iiii", *frame) + b" EMF"
    size = 88
    total = size + sum(len(r) for r in records)
    header_body += struct.pack("<IIIHHIIIiiii", 0x10000, total, len(records) + 1, 3, 0, 0, 0, 0, 960, 960, 254, 254)
    header = struct.pack("<II", 1, size) + header_body
    assert len(header) == size
    write("emf_rects.emf", header + b"".join(records))
    pixels = [[(0, 0, 0, 0)] * w for _ in range(h)]
    for (l, t, r, b), colour in [((2, 2, 10, 8), (255, 0, 0, 255)), ((12, 4, 22, 14), (0, 0, 255, 255))]:
        for y in range(t, b):
            for x in range(l, r):
                pixels[y][x] = colour
    write_expected("emf_rects.emf", pixels)


def wmf_record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + struct.pack("<" + "H" * len(words), *[w & 0xFFFF for w in words])


def make_wmf():
    """The same two rectangles as emf_rects.emf in a placeable WMF: 15 logical units a pixel
    (1440 an inch), and the brush slot reused after its object is deleted."""
    w, h, unit = 24, 16, 15
    records = [
        wmf_record(0x020B, 0, 0),                           # SETWINDOWORG (y, x)
        wmf_record(0x020C, h * unit, w * unit),             # SETWINDOWEXT (y, x)
        wmf_record(0x02FC, 0, 0x00FF, 0x0000, 0),           # CREATEBRUSHINDIRECT -> slot 0: red
        wmf_record(0x012D, 0),                              # SELECTOBJECT 0
        wmf_record(0x02FA, 5, 0, 0, 0, 0),                  # CREATEPENINDIRECT -> slot 1: null pen
        wmf_record(0x012D, 1),
        wmf_record(0x041B, 8 * unit, 10 * unit, 2 * unit, 2 * unit),     # RECTANGLE bottom, right, top, left
        wmf_record(0x0521, 3, 0x6968, 0x21, 0, 0),          # TEXTOUT: not drawn, skipped
        wmf_record(0x01F0, 0),                              # DELETEOBJECT 0
        wmf_record(0x02FC, 0, 0x0000, 0x00FF, 0),           # CREATEBRUSHINDIRECT -> slot 0 again: blue
        wmf_record(0x012D, 0),
        wmf_record(0x041B, 14 * unit, 22 * unit, 4 * unit, 12 * unit),
        wmf_record(0x0000),                                 # EOF
    ]
    body = b"".join(records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2, 2,
                         max(len(r) for r in records) // 2, 0)
    words = struct.unpack("<10H", struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, w * unit, h * unit, 1440, 0))
    checksum = 0
    for v in words:
        checksum ^= v
    placeable = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, w * unit, h * unit, 1440, 0, checksum)
    write("wmf_rects.wmf", placeable + header + body)
    pixels = [[(0, 0, 0, 0)] * w for _ in range(h)]
    for (l, t, r, b), colour in [((2, 2, 10, 8), (255, 0, 0, 255)), ((12, 4, 22, 14), (0, 0, 255, 255))]:
        for y in range(t, b):
            for x in range(l, r):
                pixels[y][x] = colour
    write_expected("wmf_rects.wmf", pixels)


MAKERS = {"bmp": make_bmps, "ico": make_icos, "png": make_pngs, "gif": make_gifs, "tiff": make_tiffs,
          "jpeg": make_jpegs, "none": make_no_extension, "orientation": make_orientations,
          "float": make_float_tiffs, "modern": make_modern, "metafile": make_metafiles, "wmf": make_wmf}

if __name__ == "__main__":
    # With names, makes only those groups (e.g. "modern orientation"); without, everything.
    import sys
    for key in sys.argv[1:] or MAKERS:
        MAKERS[key]()
