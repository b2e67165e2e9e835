#!/usr/bin/python3
"""Writes the PNG and JPEG test images and what the engine must decode from them.

The images come from Pillow, or, for the kinds Pillow cannot write (16-bit colour, interlacing,
2- and 4-bit grey), from the plain chunk writer below. The expected pixels are what Pillow decodes
from the written files, laid out as the engine's bitmap types hold them:

  8    one byte a pixel (grey)
  88   blue, green, red (JPEG colour)
  96   alpha, blue, green, red, each colour channel premultiplied as (c * alpha + 255) >> 8
  136  one palette index a pixel; the palette entries premultiplied likewise

expected.txt has one line per file: name, the result code the reader must give, and for a
decoded image its type, width, height, the file of its pixels (rows packed, top first) and its
palette as 0xAABBGGRR words ("-" for none).

Usage: make_image_fixtures.py <output folder>   (tests/data/images)
"""

import io
import os
import random
import struct
import sys
import zlib

from PIL import Image, ImageFile

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_samples(samples, depth):
    """A row of sample values as PNG packs them: bytes, big-endian words, or bits from the top."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        group = samples[i:i + per_byte]
        for j, s in enumerate(group):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def raw_png(width, height, colour_type, depth, pixels, interlace=False):
    """A PNG of pixels (rows of tuples of samples), filter 0 on every row."""
    def scanlines(rows):
        return b"".join(b"\0" + pack_samples([s for p in row for s in p], depth) for row in rows)

    if interlace:
        data = b""
        for x0, y0, dx, dy in ADAM7:
            rows = [[pixels[y][x] for x in range(x0, width, dx)] for y in range(y0, height, dy)]
            if rows and rows[0]:
                data += scanlines(rows)
    else:
        data = scanlines(pixels)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlace else 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")


def saved(image, kind, **options):
    out = io.BytesIO()
    image.save(out, kind, **options)
    return out.getvalue()


def premultiply(c, a):
    return c if a == 255 else (c * a + 255) >> 8


def expected_colour32(image):
    out = bytearray()
    for r, g, b, a in image.convert("RGBA").getdata():
        out += bytes([a, premultiply(b, a), premultiply(g, a), premultiply(r, a)])
    return out


def expected_for(data):
    """The engine's type, pixels and palette for what Pillow decodes from the file."""
    image = Image.open(io.BytesIO(data))
    image.load()
    if image.format == "JPEG":
        if image.mode == "L":
            return 8, image.tobytes(), None
        return 88, bytes(c for r, g, b in image.getdata() for c in (b, g, r)), None
    if image.mode in ("1", "L"):
        return 8, image.convert("L").tobytes(), None
    if image.mode.startswith("I"):
        # 16-bit grey: the engine keeps the high byte.
        return 8, bytes(v >> 8 for v in image.getdata()), None
    if image.mode == "P":
        rgb = image.getpalette()
        alphas = image.info.get("transparency", b"")
        if isinstance(alphas, int):
            alphas = bytes([255] * alphas + [0])
        palette = []
        for i in range(len(rgb) // 3):
            r, g, b = rgb[3 * i:3 * i + 3]
            a = alphas[i] if i < len(alphas) else 255
            palette.append(premultiply(r, a) | premultiply(g, a) << 8 | premultiply(b, a) << 16 | a << 24)
        return 136, image.tobytes(), palette
    return 96, expected_colour32(image), None


def noise(seed, width, height, channels, top=255):
    rng = random.Random(seed)
    return [[tuple(rng.randint(0, top) for _ in range(channels)) for _ in range(width)] for _ in range(height)]


def picture(width, height):
    """A smooth RGB picture that JPEG compresses well, with an edge or two."""
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 255) // width, (y * 255) // height, 200 if (x // 4 + y // 4) % 2 else 40)
                   for y in range(height) for x in range(width)])
    return image


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {}

    # PNG written by Pillow.
    mono = Image.new("1", (13, 7))
    mono.putdata([255 if (x * 7 + y * 3) % 5 < 2 else 0 for y in range(7) for x in range(13)])
    files["grey1.png"] = saved(mono, "PNG")
    grey = Image.new("L", (11, 5))
    grey.putdata([(x * 23 + y * 51) % 256 for y in range(5) for x in range(11)])
    files["grey8.png"] = saved(grey, "PNG")
    files["grey8_trns.png"] = saved(grey, "PNG", transparency=46)
    grey16 = Image.new("I;16", (6, 4))
    grey16.putdata([(x * 10007 + y * 4099) % 65536 for y in range(4) for x in range(6)])
    files["grey16.png"] = saved(grey16, "PNG")
    files["rgb.png"] = saved(picture(17, 9), "PNG")
    rgba = Image.new("RGBA", (5, 3))
    rgba.putdata([(200, 100, 50, 128), (255, 255, 255, 0), (10, 20, 30, 255), (255, 0, 0, 1), (90, 180, 45, 254),
                  (0, 0, 0, 0), (1, 2, 3, 4), (250, 251, 252, 253), (128, 128, 128, 128), (77, 66, 55, 44),
                  (0, 255, 0, 200), (12, 34, 56, 78), (255, 255, 255, 255), (100, 0, 200, 150), (9, 9, 9, 9)])
    files["rgba.png"] = saved(rgba, "PNG")
    grey_alpha = Image.new("LA", (4, 3))
    grey_alpha.putdata([(x * 60 + y * 5, (x * 90 + y * 30) % 256) for y in range(3) for x in range(4)])
    files["grey_alpha.png"] = saved(grey_alpha, "PNG")
    # Pillow packs a palette of 16 colours or fewer into 4 bits a pixel or less, so this has 20.
    indexed = Image.new("P", (7, 4))
    indexed.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50] + [(i * 37) % 256 for i in range(45)])
    indexed.putdata([(x + 3 * y) % 20 for y in range(4) for x in range(7)])
    files["palette8.png"] = saved(indexed, "PNG")
    files["palette8_short_trns.png"] = saved(indexed, "PNG", transparency=bytes([0, 128]))
    files["palette4.png"] = saved(indexed, "PNG", bits=4)

    # PNG kinds Pillow cannot write.
    files["rgba16.png"] = raw_png(6, 5, 6, 16, noise(16, 6, 5, 4, 65535))
    files["rgba_interlaced.png"] = raw_png(11, 9, 6, 8, noise(7, 11, 9, 4), interlace=True)
    files["grey1_interlaced.png"] = raw_png(10, 10, 0, 1, noise(1, 10, 10, 1, 1), interlace=True)
    files["grey2.png"] = raw_png(9, 3, 0, 2, noise(2, 9, 3, 1, 3))
    files["grey4.png"] = raw_png(7, 3, 0, 4, noise(4, 7, 3, 1, 15))

    # Broken PNG: a changed byte inside the image data fails its check sum, and a cut file ends
    # inside the image data.
    rgb_png = files["rgb.png"]
    idat = rgb_png.find(b"IDAT") + 10
    files["corrupt.png"] = rgb_png[:idat] + bytes([rgb_png[idat] ^ 0x55]) + rgb_png[idat + 1:]
    files["truncated.png"] = rgb_png[:idat + 20]

    # JPEG written by Pillow.
    files["grey.jpg"] = saved(picture(16, 12).convert("L"), "JPEG", quality=90)
    rgb_jpeg = saved(picture(24, 16), "JPEG", quality=85)
    files["rgb.jpg"] = rgb_jpeg
    files["rgb_progressive.jpg"] = saved(picture(24, 16), "JPEG", quality=85, progressive=True)
    files["cmyk.jpg"] = saved(picture(8, 8).convert("CMYK"), "JPEG")
    # Cut inside the entropy-coded data: the rest reads as an end of image.
    scan = rgb_jpeg.find(b"\xff\xda")
    files["truncated.jpg"] = rgb_jpeg[:scan + 60]
    files["corrupt.jpg"] = b"\xff\xd8\xff" + bytes(random.Random(3).randrange(256) for _ in range(40))
    files["signature_only.jpg"] = b"\xff\xd8\xff"

    lines = []
    refused = {"palette4.png": 7, "cmyk.jpg": 7, "corrupt.png": 36, "truncated.png": 36, "corrupt.jpg": 37,
               "signature_only.jpg": 37}
    for name in sorted(files):
        data = files[name]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        if name in refused:
            lines.append(f"{name} {refused[name]}")
            continue
        decodable = data
        if name == "truncated.jpg":
            # What the engine must read: the cut data, then an end-of-image marker.
            decodable = data + b"\xff\xd9"
            ImageFile.LOAD_TRUNCATED_IMAGES = True
        kind, pixels, palette = expected_for(decodable)
        ImageFile.LOAD_TRUNCATED_IMAGES = False
        width, height = Image.open(io.BytesIO(decodable)).size
        pixels_name = os.path.splitext(name)[0] + "_" + name.rsplit(".", 1)[1] + ".pixels"
        with open(os.path.join(folder, pixels_name), "wb") as f:
            f.write(pixels)
        words = ",".join(f"{w:08X}" for w in palette) if palette else "-"
        lines.append(f"{name} 0 {kind} {width} {height} {pixels_name} {words}")
    with open(os.path.join(folder, "expected.txt"), "w") as f:
        f.write("# Written by tools/make_image_fixtures.py: name, result, then type, width, height, pixels, palette.\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
