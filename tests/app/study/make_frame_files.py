#!/usr/bin/python3
"""Writes the multi-frame, palette, geometry and encapsulation fixtures of Frame_Files_Test with pydicom,
dcmconv and dcmcjpeg, and beside each file the values an independent reader gives it.

usage: make_frame_files.py DIR

Beside FILE.dcm, FILE.raw holds what pydicom (or dcmdjpeg, read by pydicom) gives: the pixel values as
little-endian samples (grey: int16 or uint8 per voxel; colour: R, G, B bytes per pixel, 16-bit palette
entries by their high byte), slices in the order the files are listed in FILE.list where there is one.
FILE.geom holds "spacing_x spacing_y spacing_z" read from the data set by pydicom; of a file without Pixel
Spacing, x is 1 and y the height its Pixel Aspect Ratio (vertical, horizontal) gives a row.
"""
import os
import struct
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate, generate_pixel_data_frame
from pydicom.pixel_data_handlers.util import apply_color_lut
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

MR = "1.2.840.10008.5.1.4.1.1.4"
ENHANCED_MR = "1.2.840.10008.5.1.4.1.1.4.1"
NM = "1.2.840.10008.5.1.4.1.1.20"
SC = "1.2.840.10008.5.1.4.1.1.7"


def run(*args):
    subprocess.run(args, check=True)


def base(sop_class, modality, rows, cols, frames, bits=16, series="1.2.826.0.1.3680043.8.498.1"):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = modality
    ds.PatientName = "Frames^Test"
    ds.StudyInstanceUID = "1.2.826.0.1.3680043.8.498.2"
    ds.SeriesInstanceUID = series
    ds.Rows, ds.Columns = rows, cols
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    return ds


def save(ds, path, arr):
    ds.PixelData = arr.tobytes()
    ds.save_as(path, write_like_original=False)


def grey_raw(paths, out):
    with open(out, "wb") as f:
        for p in paths:
            a = pydicom.dcmread(p).pixel_array
            f.write(a.astype("<i2" if a.dtype.itemsize == 2 else "u1").tobytes())


def geom(path, out):
    ds = pydicom.dcmread(path)
    if "SharedFunctionalGroupsSequence" in ds:
        pm = ds.SharedFunctionalGroupsSequence[0].PixelMeasuresSequence[0]
        row, col = pm.PixelSpacing
        z = pm.SliceThickness
    else:
        row, col = ds.PixelSpacing
        z = ds.get("SpacingBetweenSlices", ds.get("SliceThickness"))
    with open(out, "w") as f:
        f.write("%r %r %r\n" % (float(col), float(row), float(z)))


def palettes(d):
    rng = np.random.default_rng(55)
    idx = rng.integers(0, 256, size=(8, 16), dtype=np.uint8)
    idx[0, :16] = np.arange(16) * 17  # the ends of the index range included
    red = (np.arange(256) * 257).astype("<u2")
    green = ((255 - np.arange(256)) * 257).astype("<u2")
    blue = (((np.arange(256) * 37) % 256) * 256 + 0x55).astype("<u2")

    def palette_file(name, descriptor, tables, index=idx, bits=8):
        ds = base(SC, "OT", index.shape[0], index.shape[1], 1, bits=bits)
        ds.PhotometricInterpretation = "PALETTE COLOR"
        for colour, table in zip(("Red", "Green", "Blue"), tables):
            setattr(ds, colour + "PaletteColorLookupTableDescriptor", descriptor)
            setattr(ds, colour + "PaletteColorLookupTableData", table.tobytes())
        path = os.path.join(d, name + ".dcm")
        save(ds, path, index)
        return path

    def oracle(path):
        ds = pydicom.dcmread(path)
        rgb = apply_color_lut(ds.pixel_array, ds)
        nominal = ds.RedPaletteColorLookupTableDescriptor[2]
        if rgb.dtype.itemsize == 2:
            rgb = rgb >> 8 if nominal == 16 else rgb & 0xFF
        with open(path[:-4] + ".raw", "wb") as f:
            f.write(rgb.astype(np.uint8).tobytes())

    # 256 entries of 16 bits from index 0, as scanners write them.
    oracle(palette_file("palette", [256, 0, 16], (red, green, blue)))
    # 8-bit entries, one a byte.
    oracle(palette_file("palette_8bit", [256, 0, 8], tuple((t >> 8).astype(np.uint8) for t in (red, green, blue))))
    # 200 entries from index 20: lower indices take the first entry, higher the last.
    oracle(palette_file("palette_first_20", [200, 20, 16], (red[:200], green[:200], blue[:200])))
    # Refused: 16-bit indices, and segmented tables.
    big = (np.arange(4096) * 16).astype("<u2")
    palette_file("palette_16bit", [4096, 0, 16], (big, big, big), index=idx.astype(np.uint16) * 16, bits=16)
    ds = base(SC, "OT", 8, 16, 1, bits=8)
    ds.PhotometricInterpretation = "PALETTE COLOR"
    segment = np.array([0, 256, 0, 1, 256, 65535], dtype="<u2")  # discrete 0, then linear to 65535
    for colour in ("Red", "Green", "Blue"):
        setattr(ds, colour + "PaletteColorLookupTableDescriptor", [256, 0, 16])
        ds.add_new({"Red": 0x00281221, "Green": 0x00281222, "Blue": 0x00281223}[colour], "OW", segment.tobytes())
    save(ds, os.path.join(d, "palette_segmented.dcm"), idx)


def multi_frame_series(d):
    # Three MR files of four frames each, 8 mm apart (frames 2 mm apart), and the same as NM without
    # orientation; listed out of order for the MR set.
    for kind, sop, modality in (("mr", MR, "MR"), ("nm", NM, "NM")):
        paths = []
        for k in range(3):
            ds = base(sop, modality, 6, 8, 4)
            ds.PixelSpacing = [1, 1]
            ds.SliceThickness = 2
            ds.SpacingBetweenSlices = 2
            ds.ImagePositionPatient = [0, 0, 8 * k]
            if kind == "mr":
                ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
            arr = (np.arange(4 * 6 * 8).reshape(4, 6, 8) + 1000 * k + 100 * np.arange(4)[:, None, None]).astype("<u2")
            path = os.path.join(d, "%s_%d.dcm" % (kind, k))
            save(ds, path, arr)
            paths.append(path)
        grey_raw(paths, os.path.join(d, kind + "_series.raw"))
        order = [paths[2], paths[0], paths[1]] if kind == "mr" else paths
        with open(os.path.join(d, kind + "_series.list"), "w") as f:
            f.write("\n".join(order) + "\n")


def enhanced_mr(d):
    ds = base(ENHANCED_MR, "MR", 6, 8, 3)
    ds.ImageType = ["ORIGINAL", "PRIMARY", "M", "NONE"]
    shared = Dataset()
    pm = Dataset()
    pm.PixelSpacing = [0.9, 0.8]
    pm.SliceThickness = 1.5
    shared.PixelMeasuresSequence = Sequence([pm])
    po = Dataset()
    po.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    shared.PlaneOrientationSequence = Sequence([po])
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    frames = []
    for k in range(3):
        item = Dataset()
        pp = Dataset()
        pp.ImagePositionPatient = [0, 0, 1.5 * k]
        item.PlanePositionSequence = Sequence([pp])
        frames.append(item)
    ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
    arr = (np.arange(3 * 6 * 8).reshape(3, 6, 8) * 5).astype("<u2")
    source = os.path.join(d, "enhanced_source.dcm")
    save(ds, source, arr)
    run("dcmconv", source, os.path.join(d, "enhanced_defined.dcm"))
    run("dcmconv", "-e", source, os.path.join(d, "enhanced_undefined.dcm"))
    for name in ("enhanced_defined", "enhanced_undefined"):
        path = os.path.join(d, name + ".dcm")
        grey_raw([path], path[:-4] + ".raw")
        geom(path, path[:-4] + ".geom")


def overlapping_nm(d):
    ds = base(NM, "NM", 6, 8, 4)
    ds.PixelSpacing = [2, 2]
    ds.SliceThickness = 6
    ds.SpacingBetweenSlices = 4
    arr = (np.arange(4 * 6 * 8).reshape(4, 6, 8)).astype("<u2")
    path = os.path.join(d, "nm_overlap.dcm")
    save(ds, path, arr)
    grey_raw([path], path[:-4] + ".raw")
    geom(path, path[:-4] + ".geom")


def items(data):
    """The items of encapsulated pixel data: a list of values."""
    out, p = [], 0
    while p + 8 <= len(data):
        tag, length = struct.unpack_from("<II", data, p)
        if tag != 0xE000FFFE:
            break
        out.append(data[p + 8:p + 8 + length])
        p += 8 + length
    return out


def pack(values):
    return b"".join(struct.pack("<II", 0xE000FFFE, len(v)) + v for v in values)


def lossless_jpeg(d):
    # Three frames of noise that dcmcjpeg cuts into fragments of 1 KB: several fragments a frame.
    rng = np.random.default_rng(13)
    ds = base(SC, "OT", 48, 64, 3)
    ds.BitsStored, ds.HighBit = 12, 11
    arr = rng.integers(0, 4096, size=(3, 48, 64)).astype("<u2")
    source = os.path.join(d, "jpeg_source.dcm")
    save(ds, source, arr)
    table = os.path.join(d, "jpeg_table.dcm")
    run("dcmcjpeg", "+el", "+sv", "1", "+fs", "1", "+ot", source, table)
    plain = os.path.join(d, "jpeg_no_table.dcm")
    run("dcmcjpeg", "+el", "+sv", "1", "+fs", "1", "-ot", source, plain)

    def rewrite(src, name, change, oracle_source=None):
        ds = pydicom.dcmread(src)
        values = items(ds.PixelData)
        ds.PixelData = pack(change(values))
        ds["PixelData"].is_undefined_length = True
        path = os.path.join(d, name + ".dcm")
        ds.save_as(path, write_like_original=True)
        decoded = os.path.join(d, name + "_decoded.dcm")
        run("dcmdjpeg", oracle_source or path, decoded)
        grey_raw([decoded], path[:-4] + ".raw")
        return path

    def short_table(entries):
        def change(values):
            offsets = struct.unpack("<%dI" % (len(values[0]) // 4), values[0])
            return [struct.pack("<%dI" % entries, *offsets[:entries])] + values[1:]
        return change

    rewrite(table, "jpeg_table_1", short_table(1))
    rewrite(table, "jpeg_table_2", short_table(2))

    def empty_inside_first_frame(values):
        # An empty item after the first fragment of the first frame (no offset table: frames by markers).
        assert len(values[2]) > 0 and values[2][:2] != b"\xff\xd8", "the first frame should have several fragments"
        return values[:2] + [b""] + values[2:]

    # dcmdjpeg refuses the empty item: the values are those of the same fragments without it.
    rewrite(plain, "jpeg_empty_inside", empty_inside_first_frame, oracle_source=plain)
    with open(os.path.join(d, "jpeg_fragments.txt"), "w") as f:
        fragments = items(pydicom.dcmread(plain).PixelData)[1:]
        f.write("%d %d\n" % (len(fragments), sum(1 for v in fragments if v[:2] == b"\xff\xd8")))


def aspect_ratio(d):
    # Secondary Capture 16 x 8 of pixels twice as high as wide, without and with a Pixel Spacing.
    for name, spacing in (("aspect", None), ("aspect_spacing", [0.5, 0.5])):
        ds = base(SC, "OT", 8, 16, 1)
        ds.PixelAspectRatio = [2, 1]
        if spacing:
            ds.PixelSpacing = spacing
        path = os.path.join(d, name + ".dcm")
        save(ds, path, (np.arange(128).reshape(8, 16) * 11).astype("<u2"))
        grey_raw([path], path[:-4] + ".raw")
        back = pydicom.dcmread(path)
        if "PixelSpacing" in back:
            row, col = back.PixelSpacing
        else:
            vertical, horizontal = back.PixelAspectRatio
            row, col = float(vertical) / float(horizontal), 1.0
        with open(path[:-4] + ".geom", "w") as f:
            f.write("%r %r %r\n" % (float(col), float(row), 1.0))


def long_private_element(d):
    # A private OB value of 2.9 GB before the pixel data; the file is sparse, so it takes a few KB.
    ds = base(SC, "OT", 6, 8, 1)
    ds.PixelSpacing = [1, 1]
    ds.add_new(0x00090010, "LO", "QRN TEST")
    path = os.path.join(d, "long_private.dcm")
    arr = (np.arange(48).reshape(6, 8) * 3 + 7).astype("<u2")
    save(ds, path, arr)
    whole = open(path, "rb").read()
    at = whole.rindex(b"\xe0\x7f\x10\x00OW")
    length = 2900000000
    with open(path, "wb") as f:
        f.write(whole[:at])
        f.write(struct.pack("<HH2sHI", 0x0009, 0x1001, b"OB", 0, length))
        f.seek(length, os.SEEK_CUR)
        f.write(whole[at:])
    ds = pydicom.dcmread(path, defer_size=1024)
    with open(path[:-4] + ".raw", "wb") as f:
        f.write(ds.pixel_array.astype("<i2").tobytes())


def main():
    d = sys.argv[1]
    parts = sys.argv[2:] or ["palettes", "series", "enhanced", "overlap", "jpeg", "long", "aspect"]
    for name, make in (("palettes", palettes), ("series", multi_frame_series), ("enhanced", enhanced_mr),
                       ("overlap", overlapping_nm), ("jpeg", lossless_jpeg), ("long", long_private_element),
                       ("aspect", aspect_ratio)):
        if name in parts:
            make(d)


if __name__ == "__main__":
    main()
