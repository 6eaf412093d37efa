#!/usr/bin/python3
"""Writes damaged and hostile image files into DIR for the study's tests and benchmark.

usage: make_damaged_files.py DIR [--giant BYTES] [--full-walks]
       make_damaged_files.py DIR --restart-every-pixel   (that case alone, at full size)

Each case is named <format>_<damage>; a case of several files (header and data) shares the name with
its own extensions, and the file to open is listed in DIR/cases.txt as "NAME FILE_TO_OPEN". Sizes a
header declares are huge, zero, negative, NaN or wrapping; data are short by a byte, by a half or by
all; giant files are sparse (made with truncate, so they take no disk space). Sample layouts the viewers
cannot show (samples per pixel, colour sample width, bits per sample), DICOM objects without an image and
compressions the study does not decode come from pydicom or are written here. Compressed DICOM files
declare more frames than they hold, or hold frames that fail to decode (cut off, a damaged Huffman table,
predictor 9, a restart interval without markers); ljpeg_series_*.dcm is a series of cut-off frames and
rgb_plain.dcm the uncompressed original of the colour cases. With --giant, each format also gets a
<format>_giant case of about BYTES bytes of (sparse, zero) voxel data, and the compressed cases are made
at full size (512 x 512 frames, 1024 x 1024 RLE frames). With --full-walks, the overlapping TIFF walks and
the long MINC header also come at the sizes first reported (2 MB, 1.4 MB, 31 MB), and so do the headers
that repeat a key or hold one long line (15 MB), beside 3,000 other files (crowd_*.txt). A lossless JPEG
frame with a restart marker after every pixel is 64 x 64, with --giant 4096 x 4096.
"""
import io
import math
import os
import shutil
import struct
import subprocess
import sys

import numpy as np
import pydicom
from pydicom import encaps
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, SecondaryCaptureImageStorage

PYDICOM = "/usr/lib/python3/dist-packages/pydicom/data/test_files/"
NIBABEL = "/usr/lib/python3/dist-packages/nibabel/tests/data/"

cases = []


def case(name, open_name):
    cases.append((name, open_name))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def write_cases(d, table):
    """Writes each (name, extension, bytes) of `table` as a case opened by its one file."""
    for name, ext, data in table:
        write(f"{d}/{name}.{ext}", data)
        case(name, f"{name}.{ext}")


def sparse(path, size, head=b""):
    """A file of `size` bytes that starts with `head` and holds zeros (unwritten) after it."""
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)


def cut(path, nbytes):
    os.truncate(path, max(os.path.getsize(path) - nbytes, 0))


# ---- DICOM (pydicom) ----
def dicom(path, rows, cols, frames=1, spacing="1\\1", bits=16, declared_frames=None, samples=1):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SecondaryCaptureImageStorage
    meta.MediaStorageSOPInstanceUID = pydicom.uid.generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = SecondaryCaptureImageStorage
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.SeriesInstanceUID = "1.2.3.4"
    ds.Modality = "CT"
    ds.Rows, ds.Columns = rows, cols
    if (declared_frames or frames) > 1:
        ds.NumberOfFrames = declared_frames or frames
    ds.PixelSpacing = spacing.split("\\")
    ds.SliceThickness = 1
    ds.ImagePositionPatient = [0, 0, 0]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = "RGB" if samples == 3 else "MONOCHROME2"
    if samples > 1:
        ds.PlanarConfiguration = 0
    ds.BitsAllocated = ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    dtype = {16: np.uint16, 32: np.uint32}.get(bits, np.uint8)
    count = frames * rows * cols * max(samples, 1) // (8 if bits == 1 else 1)
    ds.PixelData = ((np.arange(count) % 251) + 1).astype(dtype).tobytes()
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)


def dicom_cases(d):
    frame = 16 * 16 * 2
    dicom(f"{d}/dcm_ok.dcm", 16, 16, 3)
    case("dcm_ok", "dcm_ok.dcm")
    dicom(f"{d}/dcm_spacing.dcm", 256, 256, 1, "0.0001\\1000")
    case("dcm_spacing", "dcm_spacing.dcm")
    for name, short in (("byte", 1), ("half", frame // 2 + 1), ("frame", frame), ("all", 3 * frame)):
        dicom(f"{d}/dcm_short_{name}.dcm", 16, 16, 3)
        cut(f"{d}/dcm_short_{name}.dcm", short)
        case(f"dcm_short_{name}", f"dcm_short_{name}.dcm")
    shutil.copy(PYDICOM + "JPEG-lossy.dcm", f"{d}/dcm_lossy.dcm")
    case("dcm_lossy", "dcm_lossy.dcm")
    shutil.copy(PYDICOM + "MR_small_RLE.dcm", f"{d}/dcm_rle.dcm")
    case("dcm_rle", "dcm_rle.dcm")
    # Frames of one row of 3,000 pixels, 64 of them (192 KB): each preview grid of a column is mostly
    # bins without voxels.
    dicom(f"{d}/dcm_wide.dcm", 1, 3000, 64, bits=8)
    case("dcm_wide", "dcm_wide.dcm")


# ---- Analyze 7.5 (header and image pair) ----
def analyze_header(x, y, z, bits=16, datatype=4, pixdim=(1.0, 1.0, 1.0), vox_offset=0.0):
    h = bytearray(348)
    struct.pack_into("<i", h, 0, 348)
    struct.pack_into("<8h", h, 40, 3, x, y, z, 1, 0, 0, 0)
    struct.pack_into("<hh", h, 70, datatype, bits)
    struct.pack_into("<8f", h, 76, 0.0, *pixdim, 0.0, 0.0, 0.0, 0.0)
    struct.pack_into("<f", h, 108, vox_offset)
    return bytes(h)


def analyze_cases(d):
    frame = 16 * 16 * 2
    table = [
        ("ok", analyze_header(16, 16, 4), 4 * frame),
        ("huge", analyze_header(32767, 32767, 32767), 100),
        ("zero", analyze_header(0, 16, 4), 4 * frame),
        ("negative", analyze_header(-16, 16, 4), 4 * frame),
        ("nan_spacing", analyze_header(16, 16, 4, pixdim=(math.nan, 1.0, 1.0)), 4 * frame),
        ("short_byte", analyze_header(16, 16, 4), 4 * frame - 1),
        ("short_half", analyze_header(16, 16, 4), 3 * frame + frame // 2),
        ("short_less_than_half", analyze_header(16, 16, 4), 3 * frame + frame // 2 - 1),
        ("short_all", analyze_header(16, 16, 4), 0),
        ("offset_past_end", analyze_header(16, 16, 4, vox_offset=1e9), 4 * frame),
        ("sparse_giant", analyze_header(4096, 4096, 4096), 64 << 20),
        # One voxel a slice: its preview grids would outgrow its voxels many thousand times.
        ("thin", analyze_header(1, 1, 8192, bits=8, datatype=2), 8192),
    ]
    for name, header, data_bytes in table:
        write(f"{d}/ana_{name}.hdr", header)
        sparse(f"{d}/ana_{name}.img", data_bytes, bytes(range(256)) * 4)
        case(f"ana_{name}", f"ana_{name}.hdr")


# ---- Interfile (text header and data file) ----
def interfile(x, y, z, data_name, bytes_per_pixel=2, number_format="signed integer"):
    return ("!INTERFILE :=\r\n!name of data file := %s\r\n!matrix size [1] := %d\r\n!matrix size [2] := %d\r\n"
            "!number of slices := %d\r\n!number format := %s\r\n!number of bytes per pixel := %s\r\n"
            "data starting block := 0\r\nimagedata byte order := LITTLEENDIAN\r\n!END OF INTERFILE :=\r\n"
            % (data_name, x, y, z, number_format, bytes_per_pixel)).encode()


def interfile_cases(d):
    table = [
        ("ok", (16, 16, 4), 16 * 16 * 4 * 2),
        ("short", (2048, 2048, 500), 100),
        ("wrapped", (2147483641, 1227133513, 1), 4096),
        ("short_half", (16, 16, 4), 16 * 16 * 2 * 2 + 16 * 16),
        # One voxel a slice, very many slices: the reading pass's cost follows the bytes, not the slices.
        ("thin", (1, 1, 20000), 20000 * 2),
        ("thin_long", (1, 1, 2000000), 2000000 * 2),
    ]
    for name, (x, y, z), data_bytes in table:
        write(f"{d}/intf_{name}.h33", interfile(x, y, z, f"intf_{name}.i33"))
        sparse(f"{d}/intf_{name}.i33", data_bytes, bytes(range(256)))
        case(f"intf_{name}", f"intf_{name}.h33")


# ---- TIFF (one page, one strip) ----
def tiff(width, height, bits, samples, strip_bytes, data_bytes):
    entries = []
    extra = b""
    header_and_ifd = 8 + 2 + 9 * 12 + 4
    if samples == 1:
        bps = (258, 3, 1, bits)
    elif samples == 2:  # two values fit in the entry
        bps = (258, 3, 2, bits | bits << 16)
    else:
        bps = (258, 3, samples, header_and_ifd)
        extra = struct.pack("<%dH" % samples, *([bits] * samples))
    data_at = header_and_ifd + len(extra)
    entries = [(256, 4, 1, width), (257, 4, 1, height), bps, (259, 3, 1, 1), (262, 3, 1, 1 if samples == 1 else 2),
               (273, 4, 1, data_at), (277, 3, 1, samples), (278, 4, 1, height), (279, 4, 1, strip_bytes)]
    out = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 and count == 1 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    out += struct.pack("<I", 0) + extra
    return out + bytes(i % 251 for i in range(data_bytes))


def tiff_cases(d):
    table = [
        ("ok", tiff(64, 64, 8, 1, 4096, 4096)),
        ("wrapped_rgb16", tiff(2147483641, 1227133513, 16, 3, 4096, 4096)),
        ("short_half", tiff(64, 64, 8, 1, 4096, 2048)),
        ("short_less_than_half", tiff(64, 64, 8, 1, 4096, 2047)),
        ("zero", tiff(0, 64, 8, 1, 4096, 4096)),
    ]
    for name, data in table:
        write(f"{d}/tiff_{name}.tif", data)
        case(f"tiff_{name}", f"tiff_{name}.tif")


# ---- Philips PAR/REC (nibabel's 64 x 64 x 9 16-bit sample beside a REC of chosen size) ----
def par_cases(d):
    par = open(NIBABEL + "phantom_EPI_asc_CLEAR_2_1.PAR", "rb").read()
    frame = 64 * 64 * 2
    for name, data_bytes in (("ok", 9 * frame), ("short", 6 * frame), ("short_half", 8 * frame + frame // 2),
                             ("tiny", 100), ("empty", 0)):
        write(f"{d}/par_{name}.PAR", par)
        sparse(f"{d}/par_{name}.REC", data_bytes, bytes(range(256)) * 8)
        case(f"par_{name}", f"par_{name}.PAR")


# ---- MINC 1 (nibabel's 20 x 20 x 10 8-bit file: dimension lengths patched, data cut) ----
def minc_dimension(data, name, length):
    at = data.find(name)
    at += (len(name) + 3) // 4 * 4
    return data[:at] + struct.pack(">I", length) + data[at + 4:]


def minc_cases(d):
    tiny = open(NIBABEL + "tiny.mnc", "rb").read()
    write(f"{d}/minc_ok.mnc", tiny)
    case("minc_ok", "minc_ok.mnc")
    write(f"{d}/minc_short.mnc", tiny[:-1000])
    case("minc_short", "minc_short.mnc")
    write(f"{d}/minc_slices.mnc", minc_dimension(tiny, b"zspace", 2961676))
    case("minc_slices", "minc_slices.mnc")
    write(f"{d}/minc_zero.mnc", minc_dimension(tiny, b"xspace", 0))
    case("minc_zero", "minc_zero.mnc")


# ---- VoxBo and Sun VFF (text header, data inline) ----
def voxbo(x, y, z):
    return ("VB98\nCUB1\nDataType: Integer\nVoxDims(XYZ): %d %d %d\nVoxSizes(XYZ): 1 1 2\n\f\n" % (x, y, z)).encode()


def vff(x, y, z, aspect="1.0 1.0 2.5"):
    return ("ncaa\nrank=3;\ntype=raster;\nbits=16;\nsize=%d %d %d;\naspect=%s;\n\f\n" % (x, y, z, aspect)).encode()


def text_header_cases(d):
    body = bytes(i % 251 for i in range(8 * 8 * 47 * 2))
    table = [
        ("cub_ok", "cub", voxbo(8, 8, 47) + body),
        ("cub_huge", "cub", voxbo(100000, 100000, 100000) + body),
        ("cub_short_half", "cub", voxbo(8, 8, 47) + body[:8 * 8 * 2 * 46 + 64]),
        ("vff_ok", "vff", vff(8, 8, 4) + body[:8 * 8 * 4 * 2]),
        ("vff_huge", "vff", vff(65535, 65535, 65535) + body[:1000]),
        ("vff_spacing", "vff", vff(8, 8, 4, "0.0001 1.0 1000") + body[:8 * 8 * 4 * 2]),
        ("vff_spacing_zero", "vff", vff(8, 8, 4, "0.0001 0 1000") + body[:8 * 8 * 4 * 2]),
    ]
    write_cases(d, table)


# ---- Sample layouts the study cannot show, and DICOM objects without an image ----
def genesis(bits, compression):
    """A GE Genesis file of the plain layout: "IMGF" at 0, 16 x 16 pixels at 6000."""
    head = bytearray(6000)
    head[0:4] = b"IMGF"
    struct.pack_into(">iiiii", head, 4, 6000, 16, 16, bits, compression)
    struct.pack_into(">i", head, 64, 1000)  # the packing map of a packed file
    return bytes(head) + bytes(i % 251 for i in range(16 * 16 * 2))


def layout_cases(d):
    for name, samples, bits in (("samples_2", 2, 8), ("samples_255", 255, 8), ("samples_0", 0, 8),
                                ("rgb16", 3, 16), ("bits_32", 1, 32), ("bits_1", 1, 1)):
        dicom(f"{d}/dcm_{name}.dcm", 16, 16, 1, bits=bits, samples=samples)
        case(f"dcm_{name}", f"dcm_{name}.dcm")
    # Bits Allocated of 0x1000: 16 in the other byte order.
    dicom(f"{d}/dcm_bits_swapped.dcm", 16, 16, 1)
    data = open(f"{d}/dcm_bits_swapped.dcm", "rb").read()
    element = b"\x28\x00\x00\x01US\x02\x00"
    at = data.index(element) + len(element)
    write(f"{d}/dcm_bits_swapped.dcm", data[:at] + b"\x00\x10" + data[at + 2:])
    case("dcm_bits_swapped", "dcm_bits_swapped.dcm")
    for name, sample in (("rtplan", "rtplan.dcm"), ("rtstruct", "rtstruct.dcm"), ("sr", "test-SR.dcm"),
                         ("jpeg2000", "JPEG2000.dcm"), ("jpeg_ls", "MR_small_jpeg_ls_lossless.dcm")):
        shutil.copy(PYDICOM + sample, f"{d}/dcm_{name}.dcm")
        case(f"dcm_{name}", f"dcm_{name}.dcm")
    for name, samples in (("samples_255", 255), ("samples_2", 2)):
        write(f"{d}/tiff_{name}.tif", tiff(4, 4, 8, samples, 16 * samples, 16 * samples))
        case(f"tiff_{name}", f"tiff_{name}.tif")
    for name, bits, datatype in (("bits_1", 1, 1), ("bits_0", 0, 0), ("bits_minus_16", -16, 4)):
        write(f"{d}/ana_{name}.hdr", analyze_header(16, 16, 4, bits=bits, datatype=datatype))
        sparse(f"{d}/ana_{name}.img", 16 * 16 * 4 * 2, bytes(range(256)))
        case(f"ana_{name}", f"ana_{name}.hdr")
    write(f"{d}/intf_bits_1.h33", interfile(16, 16, 4, "intf_bits_1.i33", "0.125"))
    sparse(f"{d}/intf_bits_1.i33", 16 * 16 * 4 * 2, bytes(range(256)))
    case("intf_bits_1", "intf_bits_1.h33")
    write(f"{d}/vff_bits_1.vff", vff(8, 8, 4).replace(b"bits=16;", b"bits=1;") + bytes(8 * 8 * 4 * 2))
    case("vff_bits_1", "vff_bits_1.vff")
    for name, bits, compression in (("bits_3", 3, 1), ("compressed", 16, 3), ("ok", 16, 1)):
        write(f"{d}/ge_{name}.img", genesis(bits, compression))
        case(f"ge_{name}", f"ge_{name}.img")
# ---- Walks over structures laid over one another ----
def tiff_overlapping_directories(directories, entries):
    """Big-endian TIFF of directories 12 bytes apart, each declaring `entries` entries that run over the
    directories after it; the next-directory word of directory k lies inside cell k + entries."""
    first = 8
    cells = directories + entries + 1
    out = bytearray(first + 12 * cells + 4)
    out[0:8] = b"MM\x00\x2a" + struct.pack(">I", first)
    for k in range(cells):
        struct.pack_into(">H", out, first + 12 * k, entries)
    for k in range(directories):
        struct.pack_into(">I", out, first + 12 * (k + entries) + 2, first + 12 * (k + 1) if k + 1 < directories else 0)
    return bytes(out)


def tiff_overlapping_strip_lists(directories, strips):
    """Pages of 1 x 1 pixels whose strip lists lie over one pair of arrays, each page with a strip count
    of its own (so no two pages share a list)."""
    offsets_at = 16
    counts_at = offsets_at + 4 * strips
    data_at = counts_at + 4 * strips
    out = bytearray(b"II*\x00") + bytearray(12)
    out += struct.pack("<%dI" % strips, *range(data_at, data_at + strips))
    out += struct.pack("<%dI" % strips, *([1] * strips))
    out += bytes([1]) * strips
    first = len(out)
    struct.pack_into("<I", out, 4, first)
    size = 2 + 6 * 12 + 4
    for k in range(directories):
        count = strips - k
        entries = [(256, 4, 1, 1), (257, 4, 1, 1), (258, 3, 1, 8), (259, 3, 1, 1), (273, 4, count, offsets_at),
                   (279, 4, count, counts_at)]
        out += struct.pack("<H", len(entries))
        for tag, kind, n, value in entries:
            out += struct.pack("<HHII", tag, kind, n, value)
        out += struct.pack("<I", first + (k + 1) * size if k + 1 < directories else 0)
    return bytes(out)


def minc_many_dimensions(count):
    """A netCDF header of `count` dimensions (12 bytes each), the image using the last three, and a
    3 x 4 x 5 8-bit image after it."""
    def word(v):
        return struct.pack(">I", v)

    def name(text):
        b = text.encode()
        return word(len(b)) + b + bytes(-len(b) % 4)

    dims = bytearray()
    for i in range(count - 3):
        dims += name("d%d" % (i % 100)) + word(1)
    for axis, length in (("zs", 3), ("ys", 4), ("xs", 5)):
        dims += name(axis) + word(length)
    head = b"CDF\x01" + word(0) + word(10) + word(count) + bytes(dims) + word(0) + word(0) + word(11) + word(1)
    image = name("image") + word(3) + word(count - 3) + word(count - 2) + word(count - 1) + word(12) + word(0)
    image += word(1) + word(60)
    begin = len(head) + len(image) + 4
    return head + image + word(begin) + bytes(range(60))


def walk_cases(d):
    table = [
        ("tiff_overlap_directories", "tif", tiff_overlapping_directories(1000, 1000)),
        ("tiff_overlap_strips", "tif", tiff_overlapping_strip_lists(1000, 2000)),
        ("minc_many_dimensions", "mnc", minc_many_dimensions(20000)),
    ]
    write_cases(d, table)


# ---- Small files, pairs opened by their data file, names that are no readable files ----
def small_and_pair_cases(d):
    write(f"{d}/cub_small.cub", voxbo(4, 4, 4) + bytes(range(128)))
    case("cub_small", "cub_small.cub")
    small_vff = b"ncaa\nbits=8;\nsize=2 1 1;\n\f\n"
    write(f"{d}/vff_small.vff", small_vff + b"\x01\x02")
    case("vff_small", "vff_small.vff")
    write(f"{d}/ana_by_image.hdr", analyze_header(16, 16, 4))
    write(f"{d}/ana_by_image.img", bytes(range(256)) * 8)
    case("ana_by_image", "ana_by_image.img")
    write(f"{d}/ana_image_alone.img", bytes(range(256)) * 8)
    case("ana_image_alone", "ana_image_alone.img")
    write(f"{d}/ana_huge_no_image.hdr", analyze_header(30000, 30000, 30000))
    case("ana_huge_no_image", "ana_huge_no_image.hdr")


def full_walk_cases(d):
    """The walks at the sizes first reported: 2 MB, 1.4 MB and 31 MB."""
    table = [
        ("tiff_overlap_directories_full", "tif", tiff_overlapping_directories(109000, 65535)),
        ("tiff_overlap_strips_full", "tif", tiff_overlapping_strip_lists(12000, 50000)),
        ("minc_many_dimensions_full", "mnc", minc_many_dimensions(2600000)),
    ]
    write_cases(d, table)


def giant_cases(d, size):
    """About `size` bytes of sparse voxel data in each format whose data file can be made sparse."""
    edge = 512
    slices = max(size // (edge * edge * 2), 1)
    write(f"{d}/ana_giant.hdr", analyze_header(edge, edge, slices))
    sparse(f"{d}/ana_giant.img", slices * edge * edge * 2)
    case("ana_giant", "ana_giant.hdr")
    write(f"{d}/intf_giant.h33", interfile(edge, edge, slices, "intf_giant.i33"))
    sparse(f"{d}/intf_giant.i33", slices * edge * edge * 2)
    case("intf_giant", "intf_giant.h33")
    head = vff(edge, edge, slices)
    sparse(f"{d}/vff_giant.vff", len(head) + slices * edge * edge * 2, head)
    case("vff_giant", "vff_giant.vff")
    head = voxbo(edge, edge, slices)
    sparse(f"{d}/cub_giant.cub", len(head) + slices * edge * edge * 2, head)
    case("cub_giant", "cub_giant.cub")
    # One 8-bit page of just under 2 GB (a frame must stay below 2 GB), its strip sparse.
    page = 46340
    head = tiff(page, page, 8, 1, page * page, 0)
    sparse(f"{d}/tiff_giant.tif", len(head) + page * page, head)
    case("tiff_giant", "tiff_giant.tif")
    # A huge data file beside a header that declares a small volume: the header bounds the load.
    write(f"{d}/par_giant.PAR", open(NIBABEL + "phantom_EPI_asc_CLEAR_2_1.PAR", "rb").read())
    sparse(f"{d}/par_giant.REC", slices * edge * edge * 2)
    case("par_giant", "par_giant.PAR")
    dicom(f"{d}/dcm_giant.dcm", edge, edge, 1, declared_frames=slices)
    data = open(f"{d}/dcm_giant.dcm", "rb").read()
    # The pixel data element's length, patched to the giant size; the file grows to hold it.
    at = data.rfind(b"\xe0\x7f\x10\x00OW\x00\x00")
    pixel_bytes = slices * edge * edge * 2
    data = data[:at + 8] + struct.pack("<I", pixel_bytes)
    sparse(f"{d}/dcm_giant.dcm", len(data) + pixel_bytes, data)
    case("dcm_giant", "dcm_giant.dcm")


# ---- Compressed DICOM (lossless JPEG by dcmtk's dcmcjpeg, RLE written here) ----
def encapsulated(path, rows, cols, bits, fragments, syntax, declared=None, samples=1, position=0.0):
    """A DICOM file of encapsulated pixel data, one fragment a frame; fixed UIDs keep its layout the same
    from run to run."""
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SecondaryCaptureImageStorage
    meta.MediaStorageSOPInstanceUID = "1.2.3.4.5.6"
    meta.TransferSyntaxUID = syntax
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = SecondaryCaptureImageStorage
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.SeriesInstanceUID = "1.2.3.4"
    ds.Modality = "CT"
    ds.Rows, ds.Columns = rows, cols
    if (declared or len(fragments)) > 1:
        ds.NumberOfFrames = declared or len(fragments)
    ds.PixelSpacing = [1, 1]
    ds.SliceThickness = 1
    ds.ImagePositionPatient = [0, 0, position]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = "MONOCHROME2" if samples == 1 else "RGB"
    if samples > 1:
        ds.PlanarConfiguration = 0
    ds.BitsAllocated = ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    ds.PixelData = encaps.encapsulate(fragments)
    ds["PixelData"].is_undefined_length = True
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)


def lossless_frames(d, name, rows, cols, frames):
    """The lossless JPEG streams (selection value 1) of `frames` 16-bit frames of the plain file's pattern."""
    dicom(f"{d}/{name}_plain.dcm", rows, cols, frames)
    subprocess.run(["dcmcjpeg", "+e1", f"{d}/{name}_plain.dcm", f"{d}/{name}_jpeg.dcm"], check=True)
    ds = pydicom.dcmread(f"{d}/{name}_jpeg.dcm")
    streams = [bytes(f) for f in encaps.generate_pixel_data_frame(ds.PixelData, frames)]
    os.remove(f"{d}/{name}_plain.dcm")
    os.remove(f"{d}/{name}_jpeg.dcm")
    return streams


def marker(stream, code):
    return stream.index(bytes([0xFF, code]))


def damaged_stream(stream, kind):
    s = bytearray(stream)
    if kind == "cut":  # the entropy-coded data end at 70 %
        return bytes(s[:len(s) * 7 // 10])
    if kind == "huffman":  # the first table's counts add up to more than 17 codes
        s[marker(s, 0xC4) + 5] = 200
    elif kind == "predictor":
        sos = marker(s, 0xDA)
        s[sos + 5 + 2 * s[sos + 4]] = 9
    elif kind == "restart":  # a restart interval of 16 pixels, without a marker in the data
        sos = marker(s, 0xDA)
        s[sos:sos] = b"\xff\xdd\x00\x04\x00\x10"
    return bytes(s)


def rle_frame(rows, cols, bits):
    """A frame of zeros in RLE: one segment a byte of the sample, each a run of 128-byte replicate runs."""
    segments = bits // 8
    pixels = rows * cols
    body = b"\x81\x00" * (pixels // 128) + (bytes([257 - pixels % 128, 0]) if pixels % 128 else b"")
    header = struct.pack("<16I", segments, *[64 + k * len(body) for k in range(segments)], *[0] * (15 - segments))
    return header + body * segments


def compressed_cases(d, full):
    lossless = "1.2.840.10008.1.2.4.70"
    edge = 512 if full else 96
    streams = lossless_frames(d, "ljpeg", edge, edge, 3)
    encapsulated(f"{d}/ljpeg_ok.dcm", edge, edge, 16, streams, lossless)
    case("ljpeg_ok", "ljpeg_ok.dcm")
    # Three frames present of 4000 declared.
    encapsulated(f"{d}/ljpeg_declared.dcm", edge, edge, 16, streams, lossless, declared=4000)
    case("ljpeg_declared", "ljpeg_declared.dcm")
    # Frames of 2000 declared, each 64 bytes of header and two bytes a 128-byte run, in about 600 KB.
    rle_rows, rle_bits, rle_count = (1024, 8, 37) if full else (64, 16, 3)
    encapsulated(f"{d}/rle_declared.dcm", rle_rows, rle_rows, rle_bits, [rle_frame(rle_rows, rle_rows, rle_bits)] *
                 rle_count, "1.2.840.10008.1.2.5", declared=2000)
    case("rle_declared", "rle_declared.dcm")
    # One small frame whose fragment declares a length past the end of the file.
    small = lossless_frames(d, "ljpeg_small", 64, 64, 1)
    encapsulated(f"{d}/ljpeg_bogus_length.dcm", 64, 64, 16, small, lossless, declared=1000)
    data = bytearray(open(f"{d}/ljpeg_bogus_length.dcm", "rb").read())
    at = data.rindex(small[0][:16]) - 4
    data[at:at + 4] = struct.pack("<I", 0x7FFFFFF0)
    write(f"{d}/ljpeg_bogus_length.dcm", bytes(data))
    case("ljpeg_bogus_length", "ljpeg_bogus_length.dcm")
    # Every frame a cut-off stream: at full size 300 frames of 1.1 KB.
    if full:
        cut = [streams[0][:1100]] * 300
    else:
        cut = [damaged_stream(s, "cut") for s in streams * 2]
    encapsulated(f"{d}/ljpeg_cut.dcm", edge, edge, 16, cut, lossless)
    case("ljpeg_cut", "ljpeg_cut.dcm")
    # A good frame, then two frames of each kind of damage.
    kinds = [streams[0]] + [damaged_stream(streams[k % 3], kind) for kind in ("cut", "huffman", "predictor", "restart")
                            for k in (1, 2)]
    encapsulated(f"{d}/ljpeg_kinds.dcm", edge, edge, 16, kinds, lossless)
    case("ljpeg_kinds", "ljpeg_kinds.dcm")
    # A series of three files, each a cut-off frame.
    for k in range(3):
        encapsulated(f"{d}/ljpeg_series_{k}.dcm", edge, edge, 16, [damaged_stream(streams[k], "cut")], lossless,
                     position=float(k))
    # Colour: pydicom's small RGB picture through dcmcjpeg with selection values 1 and 6.
    shutil.copy(PYDICOM + "SC_rgb_small_odd.dcm", f"{d}/rgb_plain.dcm")
    for name, options in (("rgb_sv1", ["+e1"]), ("rgb_sv6", ["+el", "+sv", "6"])):
        subprocess.run(["dcmcjpeg", *options, f"{d}/rgb_plain.dcm", f"{d}/{name}.dcm"], check=True)
        case(name, f"{name}.dcm")
    # The same stream under a header that says planar configuration 1, as some writers leave it: the
    # decoder gives the samples interleaved whatever the header says.
    shutil.copy(f"{d}/rgb_sv1.dcm", f"{d}/rgb_sv1_planar.dcm")
    subprocess.run(["dcmodify", "-nb", "-m", "(0028,0006)=1", f"{d}/rgb_sv1_planar.dcm"], check=True)


# ---- Headers that name their data file on every line or in one long line, long header lines, and
# pictures the decoders refuse (too large to decode, damaged, far more progressive scans than pixels) ----
def crowd(d, count=3000):
    """Files beside the headers: every folder scan of a lookup reads them all."""
    for i in range(count):
        write(f"{d}/crowd_{i:04d}.txt", b"")


def interfile_lines(extra_lines, data_name, x=4, y=4, z=2):
    head = ["!INTERFILE :=", "!matrix size [1] := %d" % x, "!matrix size [2] := %d" % y,
            "!number of slices := %d" % z, "!number format := unsigned integer", "!number of bytes per pixel := 2"]
    if data_name is not None:
        head.append("!name of data file := " + data_name)
    return "\r\n".join(head).encode() + b"\r\n" + extra_lines + b"!END OF INTERFILE :=\r\n"


def afni_attribute(kind, name, values):
    return ("\ntype = %s\nname = %s\ncount = %d\n" % (kind, name, len(values.split()))).encode() + values.encode() + b"\n"


def afni_head(extra=b""):
    return (afni_attribute("integer-attribute", "DATASET_DIMENSIONS", "4 4 2") + extra +
            afni_attribute("integer-attribute", "BRICK_TYPES", "1 1") +
            afni_attribute("string-attribute", "BYTEORDER_STRING", "'LSB_FIRST~"))


def repeated_and_long_header_cases(d, full):
    """At full size (as first reported) 10,000 and 220,000 repeated keys and lines of 15 MB; else 1,000,
    2,000 and 1 MB."""
    volume = bytes(range(64))
    repeats, attributes, long_line = (10000, 220000, 15 << 20) if full else (1000, 2000, 1 << 20)
    # The data file named on every line (in capitals: each name is looked up in the folder).
    lines = b"!name of data file := INTF_REPEATED_NAME.I33\r\n" * repeats
    write(f"{d}/intf_repeated_name.h33", interfile_lines(lines, None))
    write(f"{d}/intf_repeated_name.i33", volume)
    case("intf_repeated_name", "intf_repeated_name.h33")
    dims = afni_attribute("integer-attribute", "DATASET_DIMENSIONS", "4 4 2")
    write(f"{d}/afni_repeated.HEAD", dims * attributes + afni_head())
    write(f"{d}/afni_repeated.BRIK", volume)
    case("afni_repeated", "afni_repeated.HEAD")
    # One long line: the data file's name, a comment, an attribute's text.
    long_name = b"!name of data file := " + b"n" * long_line + b"\r\n"
    write(f"{d}/intf_long_name.h33", interfile_lines(long_name, None))
    write(f"{d}/intf_long_name.i33", volume)
    case("intf_long_name", "intf_long_name.h33")
    write(f"{d}/intf_long_line.h33", interfile_lines(b";" + b"c" * long_line + b"\r\n", "intf_long_line.i33"))
    write(f"{d}/intf_long_line.i33", volume)
    case("intf_long_line", "intf_long_line.h33")
    note = afni_attribute("string-attribute", "HISTORY_NOTE", "'" + "h" * long_line + "~")
    write(f"{d}/afni_long_line.HEAD", afni_head(note))
    write(f"{d}/afni_long_line.BRIK", volume)
    case("afni_long_line", "afni_long_line.HEAD")
    par = open(NIBABEL + "phantom_EPI_asc_CLEAR_2_1.PAR", "rb").read()
    first = par.index(b"\n") + 1
    write(f"{d}/par_long_line.PAR", par[:first] + b"# " + b"p" * long_line + b"\r\n" + par[first:])
    sparse(f"{d}/par_long_line.REC", 64 * 64 * 2 * 9, bytes(range(256)))
    case("par_long_line", "par_long_line.PAR")
    head = voxbo(4, 4, 2)
    write(f"{d}/cub_long_line.cub", head[:10] + b"Comment: " + b"v" * long_line + b"\n" + head[10:] + volume)
    case("cub_long_line", "cub_long_line.cub")
    head = vff(4, 4, 2)
    write(f"{d}/vff_long_line.vff", head[:5] + b"title=" + b"f" * long_line + b";\n" + head[5:] + volume)
    case("vff_long_line", "vff_long_line.vff")


def jpeg_scan_bomb(width, height, refinements):
    """A grey progressive JPEG: one DC scan (each block's difference 0, a one-bit code), then
    `refinements` DC refinement scans without data; every scan visits every block."""
    def segment(code, body):
        return bytes([0xFF, code]) + struct.pack(">H", len(body) + 2) + body

    blocks = -(-width // 8) * -(-height // 8)
    out = b"\xff\xd8" + segment(0xDB, bytes(1 + 64))
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    out += segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += segment(0xDA, b"\x01\x01\x00\x00\x00\x01") + bytes(-(-blocks // 8))
    out += segment(0xDA, b"\x01\x01\x00\x00\x00\x10") * refinements
    return out + b"\xff\xd9"


def gif_screen(width, height):
    """A GIF whose logical screen is width x height around one 1 x 1 image."""
    screen = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    return screen + image + b"\x3b"


def bmp_header(width, height):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40, 0, 0, 14 + 40) + info


def picture_cases(d):
    table = [
        ("pic_gif_screen", "gif", gif_screen(65535, 65535)),
        ("pic_ppm_huge", "ppm", b"P6\n100000 100000\n255\n" + bytes(30)),
        ("pic_xpm_huge", "xpm", b'/* XPM */\nstatic char *x[] = {\n"60000 60000 1 1",\n"a c #000000",\n"aaaa"\n};\n'),
        ("pic_xbm_huge", "xbm", b"#define x_width 100000\n#define x_height 100000\nstatic char x_bits[] = {\n0x00 };\n"),
        ("pic_pgm_ascii_huge", "pgm", b"P2\n30000 30000\n255\n0 1 2 3\n"),
        ("pic_bmp_huge", "bmp", bmp_header(40000, 40000) + bytes(64)),
        ("pic_png_cut", "png", b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">IIBBBBB", 64, 64, 8, 0, 0, 0, 0)),
        # 4000 x 4000 and 20,000 scans in 231 KB; 1024 x 1024 and 200,000 scans in 2 MB.
        ("pic_jpeg_scans", "jpg", jpeg_scan_bomb(4000, 4000, 20000)),
        ("pic_jpeg_scans_small", "jpg", jpeg_scan_bomb(1024, 1024, 200000)),
        # Well within the bound: 64 refinement scans of 1024 x 1024.
        ("pic_jpeg_scans_few", "jpg", jpeg_scan_bomb(1024, 1024, 64)),
    ]
    write_cases(d, table)
# ---- Hostile files, third pass: infinite voxel sizes, thin volumes, nested and repeated elements,
# ---- damage the messages must name ----
def ecat(x, y, z, pixel_cm):
    """An ECAT 7 file (big-endian) of one 16-bit matrix of x * y * z pixels, pixel sizes in cm."""
    data_blocks = (x * y * z * 2 + 511) // 512
    f = bytearray((3 + data_blocks) * 512)
    f[0:9] = b"MATRIX72v"
    struct.pack_into(">HH", f, 48, 962, 7)
    struct.pack_into(">HHH", f, 352, z, 1, 1)
    struct.pack_into(">iiii", f, 512, 0, 2, 0, 1)  # one directory block, pointing back to itself
    struct.pack_into(">iiii", f, 528, 0x01010001, 3, 3 + data_blocks, 1)
    struct.pack_into(">HHHHH", f, 1024, 6, 0, x, y, z)
    struct.pack_into(">f", f, 1024 + 26, 1.0)
    struct.pack_into(">fff", f, 1024 + 34, *pixel_cm)
    values = (np.arange(x * y * z) % 1000).astype(">i2").tobytes()
    f[1536:1536 + len(values)] = values
    return bytes(f)


def lsm(pages, height, width, voxel_m):
    """A Zeiss LSM stack of 8-bit pages: a TIFF whose first directory carries the Zeiss block (tag 34412)
    with the voxel sizes in metres."""
    block = bytearray(512)
    struct.pack_into("<II", block, 0, 0x0400494C, len(block))
    struct.pack_into("<ddd", block, 40, *voxel_m)
    page = width * height
    head = 8
    data_at = head
    blocks_at = data_at + pages * page
    dirs_at = blocks_at + len(block)
    entries_of = lambda k: 10 if k == 0 else 9
    out = bytearray(struct.pack("<2sHI", b"II", 42, dirs_at))
    out += bytes((np.arange(pages * page) % 200 + 1).astype(np.uint8)) + block
    at = dirs_at
    for k in range(pages):
        n = entries_of(k)
        size = 2 + 12 * n + 4
        nxt = at + size if k + 1 < pages else 0
        entries = [(254, 4, 1, 0), (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 1),
                   (262, 3, 1, 1), (273, 4, 1, data_at + k * page), (277, 3, 1, 1), (279, 4, 1, page)]
        if k == 0:
            entries.append((34412, 1, len(block), blocks_at))
        d = struct.pack("<H", n)
        for tag, kind, count, value in entries:
            d += struct.pack("<HHII", tag, kind, count, value) if kind == 4 or kind == 1 else \
                struct.pack("<HHIHH", tag, kind, count, value, 0)
        out += d + struct.pack("<I", nxt)
        at += size
    return bytes(out)


def dicom_bytes(rows, cols, frames=1, bits=16):
    buffer = io.BytesIO()
    dicom(buffer, rows, cols, frames, bits=bits)
    return buffer.getvalue()


def dicom_with_item_image(path):
    """A 64 x 64 image after a private sequence whose (undefined-length) item holds an 8 x 8 image of its own."""
    dicom(path, 64, 64)
    ds = pydicom.dcmread(path)
    item = Dataset()
    item.Rows = item.Columns = 8
    item.BitsAllocated = item.BitsStored = 16
    item.HighBit = 15
    item.PixelRepresentation = 0
    item.SamplesPerPixel = 1
    item.PixelData = bytes(range(128))
    item.is_undefined_length_sequence_item = True
    ds.add_new(0x00090010, "LO", "HOSTILE")
    ds.add_new(0x00091001, "SQ", pydicom.Sequence([item]))
    ds[0x00091001].is_undefined_length = True
    ds.save_as(path, write_like_original=False)


def hostile_cases(d):
    frame = 16 * 16 * 2
    # Infinite voxel sizes: a missing size, shown at 1 mm with the out-of-proportion warning.
    inf = float("inf")
    write(f"{d}/ana_inf_spacing.hdr", analyze_header(16, 16, 4, pixdim=(inf, inf, inf)))
    sparse(f"{d}/ana_inf_spacing.img", 4 * frame, bytes(range(256)) * 4)
    case("ana_inf_spacing", "ana_inf_spacing.hdr")
    write(f"{d}/ana_inf_one_spacing.hdr", analyze_header(16, 16, 4, pixdim=(1.0, 1.0, inf)))
    sparse(f"{d}/ana_inf_one_spacing.img", 4 * frame, bytes(range(256)) * 4)
    case("ana_inf_one_spacing", "ana_inf_one_spacing.hdr")
    write_cases(d, [("lsm_inf_spacing", "lsm", lsm(3, 16, 16, (inf, inf, inf))),
                    ("ecat_inf_spacing", "v", ecat(8, 8, 2, (inf, inf, inf)))])
    # A private sequence item with an image of its own before the main Rows and Columns.
    dicom_with_item_image(f"{d}/dcm_item_image.dcm")
    case("dcm_item_image", "dcm_item_image.dcm")
    # A 16-byte Pixel Data element before the real one: the first stands, and is too short.
    data = dicom_bytes(64, 64)
    at = data.rfind(b"\xe0\x7f\x10\x00OW\x00\x00")
    write(f"{d}/dcm_two_pixel_data.dcm", data[:at] + b"\xe0\x7f\x10\x00OW\x00\x00" + struct.pack("<I", 16) +
          bytes(range(16)) + data[at:])
    case("dcm_two_pixel_data", "dcm_two_pixel_data.dcm")
    # Rows damaged: an undefined length, an odd length, and 0.
    data = dicom_bytes(16, 16)
    rows = data.find(b"\x28\x00\x10\x00US\x02\x00")
    write(f"{d}/dcm_rows_zero.dcm", data[:rows + 8] + b"\x00\x00" + data[rows + 10:])
    case("dcm_rows_zero", "dcm_rows_zero.dcm")
    write(f"{d}/dcm_rows_odd.dcm", data[:rows + 6] + b"\x03\x00" + data[rows + 8:rows + 10] + b"\x00" +
          data[rows + 10:])
    case("dcm_rows_odd", "dcm_rows_odd.dcm")
    # Implicit VR, where a length takes four bytes.
    ds = pydicom.dcmread(io.BytesIO(dicom_bytes(16, 16)))
    ds.file_meta.TransferSyntaxUID = pydicom.uid.ImplicitVRLittleEndian
    ds.is_implicit_VR = True
    implicit = io.BytesIO()
    ds.save_as(implicit, write_like_original=False)
    data = implicit.getvalue()
    rows = data.find(b"\x28\x00\x10\x00\x02\x00\x00\x00")
    write(f"{d}/dcm_rows_undefined.dcm", data[:rows + 4] + b"\xff\xff\xff\xff" + data[rows + 8:])
    case("dcm_rows_undefined", "dcm_rows_undefined.dcm")
    # A deflated data set (pydicom's sample), which is not read.
    shutil.copy(PYDICOM + "image_dfl.dcm", f"{d}/dcm_deflated.dcm")
    case("dcm_deflated", "dcm_deflated.dcm")
    # A PAR slice number past 32 bits beside a REC that holds all nine slices.
    par = open(NIBABEL + "phantom_EPI_asc_CLEAR_2_1.PAR", "rb").read()
    line = par.index(b"\n  1   1    1  1 0 2") + 1
    write(f"{d}/par_slice_huge.PAR", par[:line] + b"2147483648" + par[line + 3:])
    sparse(f"{d}/par_slice_huge.REC", 9 * 64 * 64 * 2, bytes(range(256)) * 8)
    case("par_slice_huge", "par_slice_huge.PAR")


def thin_cases(d, slices):
    """One voxel a slice: an 8-bit Interfile volume and a DICOM file of as many frames (1 x 1 8-bit)."""
    write(f"{d}/intf_thin_8bit.h33", interfile(1, 1, slices, "intf_thin_8bit.i33", 1, "unsigned integer"))
    sparse(f"{d}/intf_thin_8bit.i33", slices, bytes(range(256)))
    case("intf_thin_8bit", "intf_thin_8bit.h33")
    frames = max(slices // 7, 1)
    dicom(f"{d}/dcm_thin.dcm", 1, 1, frames, bits=8)
    case("dcm_thin", "dcm_thin.dcm")


def restart_every_pixel(d, edge):
    """A lossless JPEG frame of edge x edge 16-bit pixels with a restart interval of one pixel: each
    pixel's one-bit difference of 0 is padded to a byte and followed by a restart marker (at 4096 x 4096,
    16.7 million markers in 50 MB). Every sample is 32768."""
    def segment(code, body):
        return bytes([0xFF, code]) + struct.pack(">H", len(body) + 2) + body
    head = (b"\xff\xd8" + segment(0xC3, struct.pack(">BHHB", 16, edge, edge, 1) + b"\x01\x11\x00") +
            segment(0xC4, b"\x00\x01" + bytes(15) + b"\x00") + segment(0xDD, struct.pack(">H", 1)) +
            segment(0xDA, b"\x01\x01\x00\x01\x00\x00"))
    data = b"".join(b"\x7f\xff" + bytes([0xD0 + k]) for k in range(8)) * (edge * edge // 8)
    stream = head + data[:-2] + b"\xff\xd9"  # no marker after the last interval
    encapsulated(f"{d}/restart_every_pixel.dcm", edge, edge, 16, [stream], "1.2.840.10008.1.2.4.70")
    case("restart_every_pixel", "restart_every_pixel.dcm")


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    if "--restart-every-pixel" in sys.argv:  # that case alone, at full size
        restart_every_pixel(d, 4096)
        return
    dicom_cases(d)
    analyze_cases(d)
    interfile_cases(d)
    tiff_cases(d)
    par_cases(d)
    minc_cases(d)
    text_header_cases(d)
    layout_cases(d)
    walk_cases(d)
    small_and_pair_cases(d)
    repeated_and_long_header_cases(d, "--full-walks" in sys.argv)
    picture_cases(d)
    giant = len(sys.argv) > 3 and sys.argv[2] == "--giant"
    compressed_cases(d, giant)
    if giant:
        giant_cases(d, int(sys.argv[3]))
    if "--full-walks" in sys.argv:
        full_walk_cases(d)
        crowd(d)
    hostile_cases(d)
    thin_cases(d, 20000000 if giant else 200000)
    restart_every_pixel(d, 4096 if giant else 64)
    with open(f"{d}/cases.txt", "w") as f:
        for name, open_name in cases:
            f.write(f"{name} {open_name}\n")


if __name__ == "__main__":
    main()
