#!/usr/bin/python3
"""Writes small files that declare far more than they hold, for the memory and time tests and benchmark.

usage: make_declared_giants.py DIR [--full]

  thumb_jpeg2000.dcm, thumb_lossy.dcm, thumb_lossless.dcm, thumb_rle (no extension): one DICOM file each,
      a single fragment of 100 bytes declaring a 16-bit image of EDGE x EDGE pixels (JPEG 2000, baseline
      JPEG, lossless JPEG, RLE); thumb_rle_ok holds a real RLE frame of 64 x 64 zeros. EDGE is 32,000
      (lossy JPEG 46,000) with --full, else 8,000.
  series_NN.dcm: a series of COUNT JPEG 2000 files of one 100-byte fragment, each declaring 8,000 x 8,000
      pixels of 8 bits at its own slice position (COUNT 40 with --full, else 10); small_N.dcm: three
      such files of 1024 x 1024 pixels.
  intf_comments.h33 / .i33: an Interfile header of LINES comment lines (800,000 with --full, else 100,000)
      before the END OF INTERFILE line, and its 4 x 4 x 2 16-bit data.
  cub_type_line.cub: a VoxBo header whose DataType line holds LENGTH bytes (15 MB with --full, else 64 KB)
      of letters, with escape sequences at its start that set a terminal's title and clear its screen, and
      a bell and a backspace inside.

Each case is listed in DIR/cases.txt as "NAME FILE_TO_OPEN" (the series as its first file).
"""
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_damaged_files import encapsulated  # noqa: E402

JPEG2000 = "1.2.840.10008.1.2.4.90"
LOSSY = "1.2.840.10008.1.2.4.50"
LOSSLESS = "1.2.840.10008.1.2.4.70"
RLE = "1.2.840.10008.1.2.5"

# The escape sequences that reached the terminal: a window title change, then a screen clear.
ESCAPES = b"\x1b]0;owned\x07\x1b[2J\x1b[H"


def fragment(n=100):
    """n bytes that look like the start of a compressed stream and go nowhere."""
    head = b"\xff\x4f\xff\x51"
    return head + bytes((7 * i + 3) % 256 for i in range(n - len(head)))


def rle_zeros(rows, cols):
    """A real RLE frame of 16-bit zeros: two segments of 128-byte replicate runs."""
    pixels = rows * cols
    body = b"\x81\x00" * (pixels // 128) + (bytes([257 - pixels % 128, 0]) if pixels % 128 else b"")
    header = struct.pack("<16I", 2, 64, 64 + len(body), *[0] * 13)
    return header + body * 2


def main():
    d = sys.argv[1]
    full = "--full" in sys.argv[2:]
    os.makedirs(d, exist_ok=True)
    cases = []
    edge = 32000 if full else 8000
    for name, syntax, size in (("thumb_jpeg2000.dcm", JPEG2000, edge), ("thumb_lossy.dcm", LOSSY,
                                                                          46000 if full else edge),
                               ("thumb_lossless.dcm", LOSSLESS, edge), ("thumb_rle", RLE, edge)):
        encapsulated(f"{d}/{name}", size, size, 16, [fragment()], syntax)
        cases.append((name.split(".")[0], name))
    encapsulated(f"{d}/thumb_rle_ok", 64, 64, 16, [rle_zeros(64, 64)], RLE)
    cases.append(("thumb_rle_ok", "thumb_rle_ok"))

    for k in range(40 if full else 10):
        encapsulated(f"{d}/series_{k:02d}.dcm", 8000, 8000, 8, [fragment()], JPEG2000, position=float(k))
    cases.append(("series", "series_00.dcm"))
    # Three such files of 1024 x 1024 pixels: 3 MB of black slices in all, which a load allows.
    for k in range(3):
        encapsulated(f"{d}/small_{k}.dcm", 1024, 1024, 8, [fragment()], JPEG2000, position=float(k))

    lines = 800000 if full else 100000
    with open(f"{d}/intf_comments.h33", "wb") as f:
        f.write(b"!INTERFILE :=\r\n!name of data file := intf_comments.i33\r\n!matrix size [1] := 4\r\n"
                b"!matrix size [2] := 4\r\n!number of slices := 2\r\n!number format := unsigned integer\r\n"
                b"!number of bytes per pixel := 2\r\n")
        f.write(b";c\r\n" * lines)
        f.write(b"!END OF INTERFILE :=\r\n")
    with open(f"{d}/intf_comments.i33", "wb") as f:
        f.write(bytes(range(64)))
    cases.append(("intf_comments", "intf_comments.h33"))

    length = (15 << 20) if full else (64 << 10)
    value = ESCAPES + b"Bogus\x07\bType" + b"t" * (length - len(ESCAPES) - 10)
    with open(f"{d}/cub_type_line.cub", "wb") as f:
        f.write(b"VB98\nCUB1\nDataType: " + value + b"\nVoxDims(XYZ): 4 4 2\nVoxSizes(XYZ): 1 1 2\n\f\n")
        f.write(bytes(64))
    cases.append(("cub_type_line", "cub_type_line.cub"))

    with open(f"{d}/cases.txt", "w") as f:
        for name, open_name in cases:
            f.write(f"{name} {open_name}\n")


main()
