#!/usr/bin/python3
"""Writes uncompressed DICOM sources for the lossless JPEG round trips, or dumps pixel data raw.

  Lossless_JPEG_Sources.py make DIR   writes DIR/<name>.dcm and DIR/<name>.raw for each source and
                                      prints one line per source: name rows columns frames samples
                                      bits_allocated bits_stored signed
  Lossless_JPEG_Sources.py phantom OUT [FRAMES]
                                      writes a 512x512 16-bit CT-like image (for benchmarks)
  Lossless_JPEG_Sources.py raw IN OUT [IN OUT ...]
                                      writes the (uncompressed) pixel data of each IN to its OUT
"""
import sys

import numpy as np
import pydicom
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SECONDARY_CAPTURE = "1.2.840.10008.5.1.4.1.1.7"


def samples(rng, frames, rows, cols, spp, bits, signed):
    """Smooth ramps with noise, hard edges and full-range spikes, so that every difference class occurs."""
    y, x = np.mgrid[0:rows, 0:cols]
    top = (1 << bits) - 1
    out = np.empty((frames, rows, cols, spp), dtype=np.int64)
    for f in range(frames):
        for s in range(spp):
            ramp = (x * (top // max(cols, 1)) // 2 + y * (top // max(rows, 1)) // 3 + f * 97 + s * 31)
            noise = rng.integers(-(top // 64) - 1, (top // 64) + 2, size=(rows, cols))
            img = (ramp + noise) % (top + 1)
            img[rows // 3: rows // 3 + 3, :] = top          # a bright band
            img[:, cols // 2] = 0                           # a dark column
            spikes = rng.random((rows, cols)) < 0.02
            img[spikes] = rng.integers(0, top + 1, size=int(spikes.sum()))
            img[0, 0] = top if (f + s) % 2 else 0
            if bits == 16:  # differences of exactly 32768, the one category without extra bits
                img[2, 0:6] = [0, 32768, 0, 32768, 65535, 32767]
                img[3:6, 7] = [32768, 0, 32768]
            out[f, :, :, s] = img
    if signed:
        out = out - (1 << (bits - 1))
    return out


def write(path, arr, bits_allocated, bits_stored, signed, rgb):
    frames, rows, cols, spp = arr.shape
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SECONDARY_CAPTURE
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.SOPClassUID = SECONDARY_CAPTURE
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = "OT"
    ds.PatientName = "Round^Trip"
    ds.PatientID = "LJ"
    ds.Rows = rows
    ds.Columns = cols
    ds.NumberOfFrames = frames
    ds.SamplesPerPixel = spp
    ds.PhotometricInterpretation = "RGB" if rgb else "MONOCHROME2"
    if rgb:
        ds.PlanarConfiguration = 0
    ds.BitsAllocated = bits_allocated
    ds.BitsStored = bits_stored
    ds.HighBit = bits_stored - 1
    ds.PixelRepresentation = 1 if signed else 0
    if bits_allocated == 8:
        data = arr.astype(np.uint8)
    elif signed:
        data = arr.astype("<i2")
    else:
        data = arr.astype("<u2")
    ds.PixelData = data.tobytes()
    ds["PixelData"].VR = "OB" if bits_allocated == 8 else "OW"
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)
    return data.tobytes()


SOURCES = [
    # name, frames, rows, columns, samples, bits allocated, bits stored, signed
    ("grey8", 3, 45, 67, 1, 8, 8, False),
    ("grey12", 2, 40, 53, 1, 16, 12, False),
    ("grey16", 2, 48, 61, 1, 16, 16, False),
    ("signed16", 1, 33, 35, 1, 16, 16, True),
    ("rgb8", 2, 37, 41, 3, 8, 8, False),
    ("rgb16", 2, 21, 26, 3, 16, 16, False),
]


def make(folder):
    rng = np.random.default_rng(20261212)
    for name, frames, rows, cols, spp, ba, bs, signed in SOURCES:
        arr = samples(rng, frames, rows, cols, spp, bs, signed)
        raw = write(f"{folder}/{name}.dcm", arr, ba, bs, signed, spp == 3)
        with open(f"{folder}/{name}.raw", "wb") as f:
            f.write(raw)
        print(name, rows, cols, frames, spp, ba, bs, int(signed))


def phantom(path, frames):
    rng = np.random.default_rng(512)
    y, x = np.mgrid[0:512, 0:512]
    r = np.hypot(x - 256, y - 256)
    body = np.where(r < 230, 1040, 24)
    body = np.where(np.hypot(x - 200, y - 230) < 40, 1800, body)   # bone-like
    body = np.where(np.hypot(x - 320, y - 280) < 60, 980, body)    # soft tissue
    body = np.where((r > 222) & (r < 230), 1500, body)              # rim
    arr = np.empty((frames, 512, 512, 1), dtype=np.int64)
    for f in range(frames):
        arr[f, :, :, 0] = np.clip(body + rng.normal(0, 18, (512, 512)) + f, 0, 65535).astype(np.int64)
    write(path, arr, 16, 16, False, False)


def raw(src, dst):
    ds = pydicom.dcmread(src)
    with open(dst, "wb") as f:
        f.write(ds.PixelData)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "phantom":
        phantom(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 1)
    elif len(sys.argv) >= 4 and len(sys.argv) % 2 == 0 and sys.argv[1] == "raw":
        for i in range(2, len(sys.argv), 2):
            raw(sys.argv[i], sys.argv[i + 1])
    else:
        sys.exit(__doc__)
