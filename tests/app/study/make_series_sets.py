#!/usr/bin/python3
"""Writes the sets of Series_Sets_Test that break the spacing, the photometric interpretation or the
positions of a series, with pydicom, and beside each set what pydicom reads from its files.

usage: make_series_sets.py DIR

SET.list names the files of a set, in the order they are given. SET.expect holds, read back by pydicom:
  frames N                      the frames of all files
  gap|overlap I J DIST FRAMES SPACING
                                the first neighbours in slice order (indices into SET.list) whose
                                distance differs from FRAMES (of file I) x SPACING by more than a tenth
                                of SPACING: further apart (gap) or closer (overlap)
  photometric I NAME FIRST      file I is the first whose Photometric Interpretation (NAME) is not the
                                first file's (FIRST)
  unplaced I                    file I is the first without Image Position and Orientation (Patient)
SET.raw holds pydicom's pixel values of the files in slice order (little-endian uint16), for the sets
that load.
"""
import os
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

MR = "1.2.840.10008.5.1.4.1.1.4"
CT = "1.2.840.10008.5.1.4.1.1.2"
SC = "1.2.840.10008.5.1.4.1.1.7"
SERIES = "1.2.826.0.1.3680043.8.498.62"


def base(sop_class, modality, rows, cols, frames, bits):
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
    ds.PatientName = "Sets^Test"
    ds.StudyInstanceUID = "1.2.826.0.1.3680043.8.498.61"
    ds.SeriesInstanceUID = SERIES
    ds.Rows, ds.Columns = rows, cols
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    ds.PixelSpacing = [1, 1]
    return ds


def save(ds, path, arr):
    ds.PixelData = arr.tobytes()
    ds.save_as(path, write_like_original=False)


def normal_of(ds):
    o = [float(v) for v in ds.ImageOrientationPatient]
    return np.cross(o[:3], o[3:])


def write_list(d, name, paths):
    with open(os.path.join(d, name + ".list"), "w") as f:
        f.write("\n".join(paths) + "\n")


def multi_frame_sets(d):
    """Three MR files of four frames each (Spacing Between Slices 2, thickness 2) whose first frames lie
    where each set says: regular, apart (the issue's 0, 20, 40), overlapping, and regular but for the last.
    The files are given out of order."""
    sets = {
        "regular": [16, 0, 8],
        "apart": [40, 0, 20],
        "overlapping": [0, 4, 8],
        "last_apart": [30, 8, 0],
    }
    for name, zs in sets.items():
        paths = []
        for k, z in enumerate(zs):
            ds = base(MR, "MR", 6, 8, 4, 16)
            ds.SliceThickness = 2
            ds.SpacingBetweenSlices = 2
            ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
            ds.ImagePositionPatient = [0, 0, z]
            arr = (np.arange(4 * 6 * 8).reshape(4, 6, 8) + 1000 * k + 100 * np.arange(4)[:, None, None])
            path = os.path.join(d, "%s_%d.dcm" % (name, k))
            save(ds, path, arr.astype("<u2"))
            paths.append(path)
        write_list(d, name, paths)
        read = [pydicom.dcmread(p) for p in paths]
        pos = [float(np.dot(normal_of(ds), [float(v) for v in ds.ImagePositionPatient])) for ds in read]
        order = sorted(range(len(read)), key=lambda i: pos[i])
        spacing = float(read[order[0]].SpacingBetweenSlices)
        lines = ["frames %d" % sum(int(ds.NumberOfFrames) for ds in read)]
        found = set()
        for a, b in zip(order, order[1:]):
            frames = int(read[a].NumberOfFrames)
            dist = pos[b] - pos[a]
            kind = "gap" if dist > frames * spacing + 0.1 * spacing else \
                "overlap" if dist < frames * spacing - 0.1 * spacing else None
            if kind and kind not in found:
                found.add(kind)
                lines.append("%s %d %d %r %d %r" % (kind, a, b, dist, frames, spacing))
        with open(os.path.join(d, name + ".expect"), "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(os.path.join(d, name + ".raw"), "wb") as f:
            for i in order:
                f.write(read[i].pixel_array.astype("<u2").tobytes())


def mixed_photometric(d):
    """Two PALETTE COLOR files and two MONOCHROME2 files of 8-bit samples, one series, 1 mm apart; given
    palette first and grey first."""
    rng = np.random.default_rng(62)
    ramp = (np.arange(256) * 257).astype("<u2")
    paths = []
    for k in range(4):
        ds = base(SC, "OT", 8, 16, 1, 8)
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.ImagePositionPatient = [0, 0, k]
        if k < 2:
            ds.PhotometricInterpretation = "PALETTE COLOR"
            for colour, table in zip(("Red", "Green", "Blue"), (ramp, ramp[::-1].copy(), ramp)):
                setattr(ds, colour + "PaletteColorLookupTableDescriptor", [256, 0, 16])
                setattr(ds, colour + "PaletteColorLookupTableData", table.tobytes())
        path = os.path.join(d, "s%d.dcm" % k)
        save(ds, path, rng.integers(0, 256, size=(8, 16), dtype=np.uint8))
        paths.append(path)
    for name, given in (("palette_first", paths), ("grey_first", paths[2:] + paths[:2])):
        write_list(d, name, given)
        read = [pydicom.dcmread(p) for p in given]
        first = read[0].PhotometricInterpretation
        i = next(i for i, ds in enumerate(read) if ds.PhotometricInterpretation != first)
        with open(os.path.join(d, name + ".expect"), "w") as f:
            f.write("photometric %d %s %s\n" % (i, read[i].PhotometricInterpretation.replace(" ", "_"),
                                               first.replace(" ", "_")))


def screen_save(d):
    """Three positioned CT slices and a Secondary Capture of the same series (ImageType SCREEN SAVE) that
    gives no position or orientation, given third."""
    paths = []
    for k in range(3):
        ds = base(CT, "CT", 6, 8, 1, 16)
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.ImagePositionPatient = [0, 0, 2.5 * k]
        ds.SliceThickness = 2.5
        path = os.path.join(d, "ct%d.dcm" % k)
        save(ds, path, (np.arange(48).reshape(6, 8) + 100 * k).astype("<u2"))
        paths.append(path)
    ds = base(SC, "CT", 6, 8, 1, 16)
    ds.ImageType = ["DERIVED", "SECONDARY", "SCREEN SAVE"]
    path = os.path.join(d, "screen.dcm")
    save(ds, path, np.zeros((6, 8), dtype="<u2"))
    given = paths[:2] + [path] + paths[2:]
    write_list(d, "screen_save", given)
    read = [pydicom.dcmread(p) for p in given]
    i = next(i for i, ds in enumerate(read) if "ImagePositionPatient" not in ds and "ImageOrientationPatient" not in ds)
    with open(os.path.join(d, "screen_save.expect"), "w") as f:
        f.write("unplaced %d\n" % i)


def main():
    d = sys.argv[1]
    multi_frame_sets(d)
    mixed_photometric(d)
    screen_save(d)


if __name__ == "__main__":
    main()
