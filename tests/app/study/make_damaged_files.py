#!/usr/bin/python3
"""Writes damaged and hostile image files into DIR for the study's tests and benchmark.

usage: make_damaged_files.py DIR [--giant BYTES]

Each case is named <format>_<damage>; a case of several files (header and data) shares the name with
its own extensions, and the file to open is listed in DIR/cases.txt as "NAME FILE_TO_OPEN". Sizes a
header declares are huge, zero, negative, NaN or wrapping; data are short by a byte, by a half or by
all; giant files are sparse (made with truncate, so they take no disk space). With --giant, each
format also gets a <format>_giant case of about BYTES bytes of (sparse, zero) voxel data.
"""
import math
import os
import shutil
import struct
import sys

import numpy as np
import pydicom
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


def sparse(path, size, head=b""):
    """A file of `size` bytes that starts with `head` and holds zeros (unwritten) after it."""
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)


def cut(path, nbytes):
    os.truncate(path, max(os.path.getsize(path) - nbytes, 0))


# ---- DICOM (pydicom) ----
def dicom(path, rows, cols, frames=1, spacing="1\\1", bits=16, declared_frames=None):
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
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    dtype = np.uint16 if bits == 16 else np.uint8
    ds.PixelData = ((np.arange(frames * rows * cols) % 251) + 1).astype(dtype).tobytes()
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
def interfile(x, y, z, data_name, bytes_per_pixel=2):
    return ("!INTERFILE :=\r\n!name of data file := %s\r\n!matrix size [1] := %d\r\n!matrix size [2] := %d\r\n"
            "!number of slices := %d\r\n!number format := signed integer\r\n!number of bytes per pixel := %d\r\n"
            "data starting block := 0\r\nimagedata byte order := LITTLEENDIAN\r\n!END OF INTERFILE :=\r\n"
            % (data_name, x, y, z, bytes_per_pixel)).encode()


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
    for name, ext, data in table:
        write(f"{d}/{name}.{ext}", data)
        case(name, f"{name}.{ext}")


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


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    dicom_cases(d)
    analyze_cases(d)
    interfile_cases(d)
    tiff_cases(d)
    par_cases(d)
    minc_cases(d)
    text_header_cases(d)
    if len(sys.argv) > 3 and sys.argv[2] == "--giant":
        giant_cases(d, int(sys.argv[3]))
    with open(f"{d}/cases.txt", "w") as f:
        for name, open_name in cases:
            f.write(f"{name} {open_name}\n")


main()
