#!/usr/bin/env python3
"""Writes the image decoder's fuzz seeds: small PNGs and JPEGs of the kinds a guide image
can be, whole, damaged, cut short and claiming absurd sizes, with text and other chunks
never shown, arithmetic-coded, and with scans repeated.

    tools/make_image_seeds.py tests/data/fuzz

Every file is built here byte by byte. The JPEGs hold flat grey pictures: their Huffman
tables have one code each (a DC difference of 0, and the end of a block), which keeps the
encoder to a few lines while the decoder still walks every marker, table and scan.
"""
import os
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def sample_rows(width, height, bits_per_pixel):
    row_bytes = (width * bits_per_pixel + 7) // 8
    return [bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes)) for y in range(height)]


def png(width, height, depth, colour, interlaced=False, extra=(), rows=None):
    """Rows go out with the five filter types in turn; the bytes are valid whatever they
    decode to. Interlaced images need whole bytes per pixel (depth 8 or 16)."""
    bits = CHANNELS[colour] * depth
    rows = rows if rows is not None else sample_rows(width, height, bits)
    raw = bytearray()
    if interlaced:
        step = bits // 8
        for x0, y0, dx, dy in ADAM7:
            if x0 >= width:
                continue
            for y in range(y0, height, dy):
                raw.append(y % 5)
                for x in range(x0, width, dx):
                    raw += rows[y][x * step:(x + 1) * step]
    else:
        for y, row in enumerate(rows):
            raw.append(y % 5)
            raw += row
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlaced else 0)
    body = b"".join(chunk(kind, data) for kind, data in extra)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + body
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def png_claiming(data, width, height):
    """The PNG with a header that claims another size, its check sum made to match."""
    header = struct.pack(">II", width, height) + data[24:29]
    return data[:8] + chunk(b"IHDR", header) + data[33:]


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg(width, height, components, progressive=False, transform=None, scans=("first",)):
    """components: (id, horizontal, vertical sampling) each. transform: the Adobe marker's
    colour transform (0 CMYK, 2 YCCK for four components), none without it. scans: each
    "first" or, progressive only, "refine" (the DC coefficients' next bit)."""
    one_code = bytes([1] + [0] * 15 + [0])
    out = bytearray(b"\xFF\xD8")
    if transform is not None:
        out += segment(0xEE, b"Adobe" + bytes([0, 100, 0, 0, 0, 0, transform]))
    out += segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = struct.pack(">BHHB", 8, height, width, len(components))
    frame += b"".join(bytes([cid, (h << 4) | v, 0]) for cid, h, v in components)
    out += segment(0xC2 if progressive else 0xC0, frame)
    out += segment(0xC4, bytes([0x00]) + one_code)
    if not progressive:
        out += segment(0xC4, bytes([0x10]) + one_code)

    if len(components) == 1:
        blocks = -(-width // 8) * -(-height // 8)
    else:
        hmax = max(h for _, h, _ in components)
        vmax = max(v for _, _, v in components)
        mcus = -(-width // (8 * hmax)) * -(-height // (8 * vmax))
        blocks = mcus * sum(h * v for _, h, v in components)
    # Each block: the DC code, then (baseline) the end-of-block code, one bit each; a
    # refinement gives each block one bit as it is.
    bits = blocks * (1 if progressive else 2)
    data = b"\x00" * (bits // 8) + (bytes([0xFF >> (bits % 8)]) if bits % 8 else b"")

    header = bytes([len(components)]) + b"".join(bytes([cid, 0x00]) for cid, _, _ in components)
    for kind in scans:
        if not progressive:
            spectrum = bytes([0, 63, 0])
        else:
            spectrum = bytes([0, 0, 0x10 if kind == "refine" else 0])
        out += segment(0xDA, header + spectrum) + data
    return bytes(out + b"\xFF\xD9")


def jpeg_claiming(data, width, height):
    at = next(data.index(marker) for marker in (b"\xFF\xC0", b"\xFF\xC2", b"\xFF\xC9", b"\xFF\xCA") if marker in data)
    return data[:at + 5] + struct.pack(">HH", height, width) + data[at + 9:]


def arithmetic_jpeg(width, height, components, progressive=False, data=b"", conditioning=False, scans=1):
    """An arithmetic-coded JPEG (SOF9, or SOF10 when progressive) whose scans hold the given
    bytes: the arithmetic decoder takes any bytes as data, and makes up the rest from nothing
    where they end before the picture does."""
    out = bytearray(b"\xFF\xD8")
    out += segment(0xDB, bytes([0]) + bytes([1] * 64))
    if conditioning:
        # DC conditioning (L = 0, U = 1) and an AC one (Kx = 5), each table for its class.
        out += segment(0xCC, bytes([0x00, 0x10, 0x10, 0x05]))
    frame = struct.pack(">BHHB", 8, height, width, len(components))
    frame += b"".join(bytes([cid, 0x11, 0]) for cid in components)
    out += segment(0xCA if progressive else 0xC9, frame)
    header = bytes([len(components)]) + b"".join(bytes([cid, 0x00]) for cid in components)
    for _ in range(scans):
        spectrum = bytes([0, 0, 0]) if progressive else bytes([0, 63, 0])
        out += segment(0xDA, header + spectrum) + data.replace(b"\xFF", b"\xFE")
    return bytes(out + b"\xFF\xD9")


def png_with_chunks(chunks, width=16, height=12):
    """A small RGB PNG with the chunks put between its header and its pixels."""
    return png(width, height, 8, 2, extra=chunks)


def text_chunks():
    """One of each kind of text, one compressed to a hundred times its size, and a profile."""
    packed = zlib.compress(bytes(100000), 9)
    return [
        (b"tEXt", b"Title\x00Venue plan"),
        (b"zTXt", b"Comment\x00\x00" + packed),
        (b"iTXt", b"Author\x00\x00\x00en\x00Author\x00Someone"),
        (b"iTXt", b"Notes\x00\x01\x00\x00\x00" + packed),
        (b"iCCP", b"Profile\x00\x00" + packed),
        (b"quIl", b"a private chunk"),
    ]


def seeds():
    rgb = png(16, 12, 8, 2)
    palette = png(9, 7, 8, 3, extra=[(b"PLTE", bytes(range(0, 255, 17))), (b"tRNS", bytes([0, 128, 255]))],
                  rows=[bytes((x * 3 + y) % 5 for x in range(9)) for y in range(7)])
    colour = jpeg(24, 16, [(1, 2, 2), (2, 1, 1), (3, 1, 1)])
    ten_rows = png(60000, 10, 8, 2, rows=[bytes(60000 * 3)] * 10)
    progressive = jpeg(24, 16, [(1, 1, 1), (2, 1, 1), (3, 1, 1)], progressive=True)
    print_inks = [(1, 1, 1), (2, 1, 1), (3, 1, 1), (4, 1, 1)]
    return {
        "image-rgb.png": rgb,
        "image-palette.png": palette,
        "image-grey-1bit.png": png(13, 5, 1, 0),
        "image-grey-alpha-16bit.png": png(7, 6, 16, 4),
        "image-interlaced.png": png(13, 11, 8, 6, interlaced=True),
        "image-cut.png": rgb[:len(rgb) - 30],
        "image-bad-crc.png": rgb[:60] + bytes([rgb[60] ^ 0xFF]) + rgb[61:],
        "image-claims-60000-square.png": png_claiming(ten_rows, 60000, 60000),
        "image-wider-than-stage.png": png(92681, 1, 8, 0, rows=[bytes(92681)]),
        "image-claims-4-billion-square.png": png_claiming(rgb, 0xFFFFFFFF, 0xFFFFFFFF),
        "image-grey.jpg": jpeg(20, 12, [(1, 1, 1)]),
        "image-colour.jpg": colour,
        "image-progressive.jpg": progressive,
        "image-cut.jpg": colour[:len(colour) - 6],
        "image-claims-65500-square.jpg": jpeg_claiming(colour, 65500, 65500),
        "image-claims-more-than-its-data.jpg": jpeg_claiming(colour, 512, 512),
        "image-progressive-claims-2048-square.jpg": jpeg_claiming(progressive, 2048, 2048),
        "image-cmyk.jpg": jpeg(24, 16, print_inks, transform=0),
        "image-ycck.jpg": jpeg(24, 16, print_inks, transform=2),
        "image-repeats-its-scan.jpg": jpeg(24, 16, [(1, 1, 1)], progressive=True, scans=["first"] * 40),
        "image-repeats-its-scan-once.jpg": jpeg(24, 16, [(1, 1, 1)], progressive=True, scans=["first"] * 2),
        "image-refines-past-the-last-bit.jpg": jpeg(24, 16, [(1, 1, 1)], progressive=True, scans=["first", "refine"]),
        "image-arithmetic.jpg": arithmetic_jpeg(24, 16, [1, 2, 3], data=bytes((i * 73 + 41) & 0xFF for i in range(120))),
        "image-arithmetic-conditioned.jpg": arithmetic_jpeg(24, 16, [1], data=bytes((i * 29 + 7) & 0xFF for i in range(60)),
                                                            conditioning=True),
        "image-arithmetic-progressive.jpg": arithmetic_jpeg(24, 16, [1, 2, 3], progressive=True,
                                                            data=bytes((i * 53 + 11) & 0xFF for i in range(60))),
        "image-arithmetic-ends-early.jpg": arithmetic_jpeg(4096, 4096, [1], data=b"\x5A\x3C"),
        "image-arithmetic-repeats-its-scan.jpg": arithmetic_jpeg(24, 16, [1], progressive=True, data=b"\x12\x34", scans=3),
        "image-with-text-chunks.png": png_with_chunks(text_chunks()),
        "image-chunk-claims-2-gib.png": png_with_chunks([])[:33] + struct.pack(">I", 0x7FFFFFFF) + b"tEXt" + bytes(64),
    }


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
