#!/usr/bin/python3
"""Writes the stored-bits, modality LUT and colour table fixtures of Dicom_Sample_Values_Test with pydicom,
dcmconv, dcmcjpeg and dcmodify, and beside each file the values pydicom gives it.

usage: make_sample_values.py DIR PART...     (PART: overlay, modality_lut, palette)

Beside FILE.dcm, FILE.raw holds what pydicom gives, as little-endian 32-bit integers, one a voxel (grey:
apply_modality_lut of pixel_array masked to Bits Stored), or R, G, B bytes a pixel (colour: apply_color_lut).
"""
import os
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.pixel_data_handlers.util import apply_color_lut, apply_modality_lut
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, generate_uid

CT = "1.2.840.10008.5.1.4.1.1.2"
SC = "1.2.840.10008.5.1.4.1.1.7"


def run(*args):
    subprocess.run(args, check=True)


def base(rows, cols, bits, stored, big_endian=False, sop=CT, modality="CT"):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRBigEndian if big_endian else ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = not big_endian
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = modality
    ds.PatientName = "Values^Test"
    ds.StudyInstanceUID = "1.2.826.0.1.3680043.8.498.61"
    ds.SeriesInstanceUID = "1.2.826.0.1.3680043.8.498.61.1"
    ds.ImagePositionPatient = [0, 0, 0]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.PixelSpacing = [1, 1]
    ds.Rows, ds.Columns = rows, cols
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = bits
    ds.BitsStored = stored
    ds.HighBit = stored - 1
    ds.PixelRepresentation = 0
    return ds


def save(ds, path, arr):
    if not ds.is_little_endian:
        arr = arr.astype(arr.dtype.newbyteorder(">"))
    ds.PixelData = arr.tobytes()
    ds.save_as(path, write_like_original=False)


def write_raw(path, values):
    with open(path[:-4] + ".raw", "wb") as f:
        f.write(np.asarray(values).astype("<i4").tobytes())


def masked(path, samples_of=None):
    """pydicom's samples of the file (or of `samples_of`, its uncompressed source) masked to its Bits
    Stored, through its rescale."""
    ds = pydicom.dcmread(path)
    samples = pydicom.dcmread(samples_of or path).pixel_array.astype(np.int64)
    return apply_modality_lut(samples & ((1 << int(ds.BitsStored)) - 1), ds)


def overlay(d):
    rows, cols = 24, 32
    y, x = np.mgrid[0:rows, 0:cols]
    # A CT slice of 12 stored bits whose words carry a graphic overlay in bit 12 (a box) and stray bits
    # 13-15 elsewhere, as older scanners wrote them; 1064 is among the values under the box.
    stored = (x * 37 + y * 101 + 1064) % 4096
    high = np.zeros((rows, cols), dtype=np.int64)
    high[4:12, 6:20] |= 1 << 12
    high[16:20, 2:30] |= 0xE000
    words = (stored | high).astype(np.uint16)
    ds = base(rows, cols, 16, 12)
    ds.RescaleIntercept = -1024
    ds.RescaleSlope = 1
    for element, vr, value in ((0x0010, "US", rows), (0x0011, "US", cols), (0x0040, "CS", "G"),
                               (0x0050, "SS", [1, 1]), (0x0100, "US", 16), (0x0102, "US", 12)):
        ds.add_new(0x60000000 | element, vr, value)
    path = os.path.join(d, "overlay_16_12.dcm")
    save(ds, path, words)
    write_raw(path, masked(path))

    # Its big-endian copy by dcmconv.
    big = os.path.join(d, "overlay_16_12_big.dcm")
    run("dcmconv", "+tb", path, big)
    write_raw(big, masked(big))

    # 8 bits allocated, 6 stored, bits 6 and 7 set over part of the slice.
    small = ((x + 5 * y) % 64) | np.where((x + y) % 3 == 0, 0xC0, 0) | np.where(x > 20, 0x40, 0)
    ds = base(rows, cols, 8, 6, sop=SC, modality="OT")
    path8 = os.path.join(d, "overlay_8_6.dcm")
    save(ds, path8, small.astype(np.uint8))
    write_raw(path8, masked(path8))

    # Lossless JPEG: the words compressed whole (16 bits stored), then the header set to 12 stored bits.
    ds = base(rows, cols, 16, 16)
    whole = os.path.join(d, "overlay_jpeg_source.dcm")
    save(ds, whole, words)
    jpeg = os.path.join(d, "overlay_jpeg.dcm")
    run("dcmcjpeg", "+el", whole, jpeg)
    run("dcmodify", "-nb", "-m", "(0028,0101)=12", "-m", "(0028,0102)=11", jpeg)
    write_raw(jpeg, masked(jpeg, samples_of=whole))


def modality_lut(d):
    rows, cols = 16, 20
    y, x = np.mgrid[0:rows, 0:cols]
    stored = ((x * 211 + y * 97) % 4096).astype(np.uint16)
    stored[0, 0], stored[0, 1] = 0, 4095  # both ends of the table

    def lut_file(name, descriptor, table, bits_stored=12, big_endian=False, window=True, voi=False):
        ds = base(rows, cols, 16, bits_stored, big_endian=big_endian)
        item = Dataset()
        item.add_new(0x00283002, "US", descriptor)  # LUT Descriptor
        if not voi:
            item.ModalityLUTType = "US"
        item.add_new(0x00283006, "US", [int(v) for v in table])  # LUT Data
        if voi:
            ds.VOILUTSequence = Sequence([item])
        else:
            ds.ModalityLUTSequence = Sequence([item])
        if window:
            ds.WindowCenter, ds.WindowWidth = 16000, 32000
        path = os.path.join(d, name + ".dcm")
        save(ds, path, stored)
        read = pydicom.dcmread(path)
        write_raw(path, apply_modality_lut(read.pixel_array, read))
        return path

    entries = np.arange(4096)
    # Straight lines: 8 a step from 8, and a falling one in a big-endian file.
    lut_file("mlut_linear", [4096, 0, 16], 8 * entries + 8)
    lut_file("mlut_falling_big", [4096, 0, 16], 40950 - 10 * entries, big_endian=True)
    # Refused: a curve, and a line whose 256 entries do not cover the 12 stored bits.
    lut_file("mlut_curve", [4096, 0, 16], (entries * entries) // 256)
    lut_file("mlut_short", [256, 0, 16], 8 * np.arange(256))
    # A VOI table (a curve) is no modality table: the stored values are the values.
    lut_file("voi_curve", [4096, 0, 16], (entries * entries) // 256, window=False, voi=True)


def palette(d):
    rng = np.random.default_rng(61)
    idx = rng.integers(0, 256, size=(8, 16), dtype=np.uint8)
    idx[0, :16] = np.arange(16) * 17

    def palette_file(name, descriptor, tables, big_endian=False):
        ds = base(8, 16, 8, 8, big_endian=big_endian, sop=SC, modality="OT")
        ds.PhotometricInterpretation = "PALETTE COLOR"
        for colour, table in zip(("Red", "Green", "Blue"), tables):
            setattr(ds, colour + "PaletteColorLookupTableDescriptor", descriptor)
            ds.add_new({"Red": 0x00281201, "Green": 0x00281202, "Blue": 0x00281203}[colour], "OW", table)
        path = os.path.join(d, name + ".dcm")
        save(ds, path, idx)
        return path

    def oracle(path, out):
        ds = pydicom.dcmread(path)
        rgb = apply_color_lut(ds.pixel_array, ds)
        with open(out[:-4] + ".raw", "wb") as f:
            f.write(rgb.astype(np.uint8).tobytes())

    red = np.arange(256, dtype=np.uint8)
    green = (255 - np.arange(256)).astype(np.uint8)
    blue = ((np.arange(256) * 37) % 256).astype(np.uint8)
    # 8-bit entries two to a 16-bit word, the first in its low byte; dcmconv's big-endian copy swaps the
    # words as wholes, so it stores entry 1 before entry 0. Both mean the colours pydicom gives the first.
    little = palette_file("palette_8bit_little", [256, 0, 8], [t.tobytes() for t in (red, green, blue)])
    big = os.path.join(d, "palette_8bit_big.dcm")
    run("dcmconv", "+tb", little, big)
    oracle(little, little)
    oracle(little, big)
    # Refused: 16-bit entries by the descriptor, one byte an entry by the data.
    palette_file("palette_16_in_bytes", [256, 0, 16], [t.tobytes() for t in (red, green, blue)])
    palette_file("palette_4096_in_bytes", [4096, 0, 16], [bytes(range(256)) * 16] * 3)
    # Refused: a red table longer than the 65536 entries of 16 bits a table can hold.
    palette_file("palette_too_long", [0, 0, 16], [bytes(2 * 65536 + 2)] + [bytes(512)] * 2)


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    parts = sys.argv[2:] or ["overlay", "modality_lut", "palette"]
    for name, make in (("overlay", overlay), ("modality_lut", modality_lut), ("palette", palette)):
        if name in parts:
            make(d)


if __name__ == "__main__":
    main()
