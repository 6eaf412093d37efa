#!/usr/bin/python3
"""Differential check: QRN's readers against independent readers over a drawn corpus.

usage: differential_check.py --qrn-load PATH [--seed S] [--count N] [--formats F,...] [--keep DIR]
                             [--corpus DIR] [--jobs J]

Draws COUNT cases from SEED with make_corpus.py (formats: dicom, series, enhanced, tiff, analyze, minc,
ecat, interfile), reads each with the independent reader (pydicom, nibabel, tifffile, scipy's netCDF
reader, medcon's pixel listing for Interfile) and with
`qrn-load --raw`, and compares. A case agrees when QRN's voxels, as real values (voxel x slope +
intercept), and its geometry equal the independent reader's, or when both say the file is refused: the
README's refused layouts, which QRN must refuse with a message naming the file. Every other case fails
and is printed with its drawn attributes. --keep DIR keeps the corpus (the failing cases can be opened
from there); --corpus DIR judges a corpus written before. Exit status 0 when every case agrees.
"""
import argparse
import copy
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_corpus  # noqa: E402

# Real values are compared as doubles: voxel x slope + intercept against the independent reader's
# double. Slopes such as 0.1 are not exact in binary, so the two sums may differ in their last bits;
# this relative bound covers that rounding and nothing a wrong value could hide in.
FLOAT_NOISE = 1e-9


class Refused(Exception):
    """The README lists this layout as refused: QRN must refuse it, naming the file."""


# ---------------------------------------------------------------------------------------------------
# The independent readings. Each returns a dict: values (z, y, x) real values as float64, or
# (z, y, x, 3) uint8 colour; spacing [x, y, z] with None where not compared; inverted (or None);
# scales: the number of distinct (slope, intercept) pairs among the slices.

def masked(ds, arr):
    """The stored values as the standard reads them: the low Bits Stored bits of each word, signed
    samples sign-extended from High Bit; bits above it (overlays, junk) play no part."""
    bits = int(ds.BitsStored)
    words = arr.astype(np.int64) & ((1 << int(ds.BitsAllocated)) - 1)
    v = words & ((1 << bits) - 1)
    if int(ds.PixelRepresentation) == 1:
        v = np.where(v >= (1 << (bits - 1)), v - (1 << bits), v)
    return v


def frames_of(ds, arr, colour=False):
    """(frames, rows, columns, samples) of a pixel array."""
    if int(ds.get("NumberOfFrames", 1) or 1) == 1:
        arr = arr[np.newaxis]
    return arr if colour else arr[..., np.newaxis]


def dicom_layout_refused(ds, path):
    bits, samples = int(ds.BitsAllocated), int(ds.get("SamplesPerPixel", 1))
    if bits not in (8, 16):
        raise Refused("%d bits allocated" % bits)
    if samples > 1 and bits != 8:
        raise Refused("colour samples over 8 bits")
    if str(ds.PhotometricInterpretation).strip() == "PALETTE COLOR" and bits != 8:
        raise Refused("PALETTE COLOR of 16-bit indices")
    if int(ds.BitsAllocated) == 8 and int(ds.PixelRepresentation) == 1 and int(ds.get("SamplesPerPixel", 1)) == 1:
        raise Refused("signed 8-bit samples")
    modality_table_refused(ds)


def modality_table_refused(ds):
    """The README's refused modality tables: a table that is not a straight line, or that does not map
    every value the stored bits can hold (a straight line over them is a rescale, and applied)."""
    if "ModalityLUTSequence" not in ds:
        return
    item = ds.ModalityLUTSequence[0]
    entries, first, bits = (int(v) for v in item.LUTDescriptor)
    entries = entries or 65536
    if int(ds.PixelRepresentation) == 1 and first >= 32768:
        first -= 65536  # the first mapped value of a signed image is a signed word
    data = item.LUTData
    table = (np.frombuffer(data, "<u2" if ds.is_little_endian else ">u2") if isinstance(data, bytes)
             else np.asarray(data)).astype(np.int64)[:entries]
    n = entries - 1
    i = np.arange(entries)
    if n < 1 or table[n] == table[0] or np.any((table - table[0]) * n != (table[n] - table[0]) * i):
        raise Refused("a modality table that is not a straight line")
    stored = int(ds.BitsStored)
    lowest, highest = (-(1 << (stored - 1)), (1 << (stored - 1)) - 1) if int(ds.PixelRepresentation) else (0, (1 << stored) - 1)
    if first > lowest or first + n < highest:
        raise Refused("a modality table that does not map every stored value")


def pixel_spacing(ps):
    if ps is None:
        return [1.0, 1.0]
    return [float(ps[1]), float(ps[0])]


def inverted(ds, v):
    """MONOCHROME1 samples (the minimum is white) are held inverted, the picture's polarity in the
    values, before the file's scale: unsigned ones mirrored in their range (2^bits - 1 - v), signed
    ones in theirs (-1 - v, which maps -2^(bits-1) to 2^(bits-1) - 1)."""
    if str(ds.PhotometricInterpretation).strip() != "MONOCHROME1":
        return v
    return -1 - v if int(ds.PixelRepresentation) == 1 else (1 << int(ds.BitsStored)) - 1 - v


def colour_tables_in_order(ds):
    """pydicom's apply_color_lut reads table entries in little endian order whatever the syntax: hand it
    the entries of a big endian file in that order."""
    if ds.is_little_endian:
        return ds
    ds = copy.deepcopy(ds)
    for colour in ("Red", "Green", "Blue"):
        data = ds[colour + "PaletteColorLookupTableData"].value
        if int(ds[colour + "PaletteColorLookupTableDescriptor"].value[2]) == 8:
            # 8-bit entries two to a word, the first in the word's low byte: in a big endian file each
            # pair of bytes stands in the other order (pydicom takes the bytes as they lie).
            data = np.frombuffer(data[: len(data) & ~1], ">u2").astype("<u2").tobytes() + data[len(data) & ~1:]
        else:
            data = np.frombuffer(data, ">u2").astype("<u2").tobytes()
        ds[colour + "PaletteColorLookupTableData"].value = data
    return ds


def read_dicom_file(path):
    """One classic DICOM file: its frames as values, and the stored values they come from (None for
    colour)."""
    import pydicom
    from pydicom.pixel_data_handlers.util import apply_color_lut, apply_modality_lut, convert_color_space
    ds = pydicom.dcmread(path)
    dicom_layout_refused(ds, path)
    arr = ds.pixel_array
    photometric = str(ds.PhotometricInterpretation).strip()
    if photometric == "PALETTE COLOR":
        rgb = apply_color_lut(arr, colour_tables_in_order(ds))
        # 16-bit entries shown at 8 bits: their most significant byte.
        if rgb.dtype.itemsize == 2:
            rgb = rgb >> 8
        return ds, frames_of(ds, rgb.astype(np.uint8), True), None
    if photometric == "YBR_FULL":
        return ds, frames_of(ds, convert_color_space(arr, "YBR_FULL", "RGB").astype(np.uint8), True), None
    if photometric == "RGB":
        return ds, frames_of(ds, arr.astype(np.uint8), True), None
    stored = inverted(ds, masked(ds, arr))
    real = apply_modality_lut(stored, ds).astype(np.float64)
    return ds, frames_of(ds, real), frames_of(ds, stored.astype(np.float64))


def truth_dicom(paths, attrs):
    ds, values, stored = read_dicom_file(paths[0])
    frames = values.shape[0]
    spacing = pixel_spacing(ds.get("PixelSpacing")) + [None]
    if frames > 1 and "SpacingBetweenSlices" in ds:
        spacing[2] = float(ds.SpacingBetweenSlices)
    photometric = str(ds.PhotometricInterpretation).strip()
    inverted = photometric == "MONOCHROME1" if values.shape[-1] == 1 else None
    return {"values": values, "stored": stored, "spacing": spacing, "inverted": inverted, "scales": 1}


def truth_series(paths, attrs):
    import pydicom
    first = pydicom.dcmread(paths[0], stop_before_pixels=True)
    dicom_layout_refused(first, paths[0])
    for p in paths[1:]:
        ds = pydicom.dcmread(p, stop_before_pixels=True)
        if (ds.Rows, ds.Columns) != (first.Rows, first.Columns):
            raise Refused("image size differs: " + p)
        if ds.PixelRepresentation != first.PixelRepresentation:
            raise Refused("sign differs: " + p)
        if ds.BitsAllocated != first.BitsAllocated:
            raise Refused("sample layout differs: " + p)
    slices = []
    scales = set()
    for p in paths:
        ds, values, stored = read_dicom_file(p)
        scales.add((float(ds.get("RescaleSlope", 1)), float(ds.get("RescaleIntercept", 0))))
        # The distance along the slice normal (rows x columns of the orientation).
        o = [float(v) for v in ds.ImageOrientationPatient]
        normal = np.cross(o[:3], o[3:])
        slices.append((float(np.dot(normal, [float(v) for v in ds.ImagePositionPatient])), values[0], stored[0]))
    slices.sort(key=lambda s: s[0])
    z = [s[0] for s in slices]
    spacing = pixel_spacing(first.get("PixelSpacing")) + [z[1] - z[0]]
    inverted = str(first.PhotometricInterpretation).strip() == "MONOCHROME1"
    return {"values": np.stack([s[1] for s in slices]), "stored": np.stack([s[2] for s in slices]),
            "spacing": spacing, "inverted": inverted, "scales": len(scales)}


def truth_enhanced(paths, attrs):
    """Each frame's scale: its own Pixel Value Transformation, else the shared one, else 1/0."""
    import pydicom
    ds = pydicom.dcmread(paths[0])
    dicom_layout_refused(ds, paths[0])
    stored = frames_of(ds, masked(ds, ds.pixel_array))[..., 0]

    def transformation(group):
        if group is not None and "PixelValueTransformationSequence" in group:
            t = group.PixelValueTransformationSequence[0]
            return float(t.RescaleSlope), float(t.RescaleIntercept)
        return None

    shared = ds.SharedFunctionalGroupsSequence[0] if "SharedFunctionalGroupsSequence" in ds else None
    per_frame = list(ds.PerFrameFunctionalGroupsSequence) if "PerFrameFunctionalGroupsSequence" in ds else []
    values = np.empty(stored.shape, dtype=np.float64)
    scales = set()
    for k in range(stored.shape[0]):
        item = per_frame[k] if k < len(per_frame) else None
        slope, intercept = transformation(item) or transformation(shared) or (1.0, 0.0)
        scales.add((slope, intercept))
        values[k] = stored[k] * slope + intercept
    spacing = [1.0, 1.0, None]
    if shared is not None and "PixelMeasuresSequence" in shared:
        pm = shared.PixelMeasuresSequence[0]
        spacing = pixel_spacing(pm.get("PixelSpacing")) + [None]
        if stored.shape[0] > 1 and "SpacingBetweenSlices" in pm:
            spacing[2] = float(pm.SpacingBetweenSlices)
    return {"values": values[..., np.newaxis], "spacing": spacing, "inverted": False, "scales": len(scales)}


def truth_tiff(paths, attrs):
    import tifffile
    with tifffile.TiffFile(paths[0]) as t:
        page = t.pages[0]
        if page.dtype == np.int8:
            raise Refused("signed 8-bit samples")
        if page.compression != 1:
            raise Refused("compressed")
        if page.is_tiled:
            raise Refused("tiles")
        if page.samplesperpixel > 1 and page.dtype.itemsize > 1:
            raise Refused("colour samples over 8 bits")
        if t.is_imagej or t.is_ome:
            data = t.series[0].asarray()
            axes = t.series[0].axes
            for axis in "TC":
                if axis in axes:
                    data = np.take(data, 0, axis=axes.index(axis))
                    axes = axes.replace(axis, "")
        else:
            data = np.stack([p.asarray() for p in t.pages])
        if data.ndim == 2 or (data.ndim == 3 and page.samplesperpixel == 3):
            data = data[np.newaxis]
        unit = page.tags.get("ResolutionUnit")
        unit = int(unit.value) if unit is not None else 2
        spacing = [None, None, None]
        per_mm = {1: 1.0, 2: 1 / 25.4, 3: 1 / 10.0}.get(unit)
        for k, name in enumerate(("XResolution", "YResolution")):
            tag = page.tags.get(name)
            if tag is not None and per_mm is not None:
                num, den = tag.value
                spacing[k] = den / num / per_mm if num else None
        colour = page.samplesperpixel > 1
        if colour:
            data = data[..., :3]  # the alpha of RGBA is not compared
        if page.photometric == tifffile.PHOTOMETRIC.MINISWHITE:
            # Held inverted as MONOCHROME1 is: the picture's polarity in the values.
            data = (-1 - data.astype(np.int64)) if data.dtype.kind == "i" else np.iinfo(data.dtype).max - data
    values = data.astype(np.uint8) if colour else data.astype(np.float64)[..., np.newaxis]
    return {"values": values, "spacing": spacing, "inverted": None, "scales": 1}


def truth_analyze(paths, attrs):
    import nibabel as nib
    img = nib.load(paths[0])
    dt = img.get_data_dtype()
    if dt == np.int8:
        raise Refused("signed 8-bit samples")
    if dt.itemsize > 2 or dt.kind == "f":
        raise Refused("sample type")
    data = img.get_fdata()
    while data.ndim > 3:
        data = data[..., 0]
    values = data.transpose(2, 1, 0)[..., np.newaxis]
    zooms = [float(z) for z in img.header.get_zooms()[:3]]
    return {"values": values, "spacing": zooms, "inverted": None, "scales": 1}


def truth_minc(paths, attrs):
    """scipy's netCDF reader; real value = (stored - valid min) / (valid max - valid min) x (image-max -
    image-min) + image-min, image-max/min per slice or for all."""
    from scipy.io import netcdf_file
    f = netcdf_file(paths[0], "r", mmap=False)
    try:
        image = f.variables["image"]
        stored = image[:].copy()
        if stored.dtype.kind == "f" or stored.dtype.itemsize > 2:
            raise Refused("32-bit or floating-point samples")
        sign = image.signtype.decode() if hasattr(image, "signtype") else "signed__"
        if stored.dtype.itemsize == 1 and sign.startswith("signed"):
            raise Refused("signed 8-bit samples")
        if sign.startswith("unsigned"):
            stored = stored.view(stored.dtype.str.replace("i", "u"))
        info = np.iinfo(stored.dtype)
        lo, hi = (float(x) for x in image.valid_range) if hasattr(image, "valid_range") else (info.min, info.max)
        imax = np.atleast_1d(np.array(f.variables["image-max"].data, dtype=np.float64))
        imin = np.atleast_1d(np.array(f.variables["image-min"].data, dtype=np.float64))
        values = np.empty(stored.shape, dtype=np.float64)
        scales = set()
        for k in range(stored.shape[0]):
            top, bottom = imax[k if imax.size > 1 else 0], imin[k if imin.size > 1 else 0]
            slope = (top - bottom) / (hi - lo)
            scales.add((slope, bottom - lo * slope))
            values[k] = (stored[k].astype(np.float64) - lo) * slope + bottom
        spacing = [abs(float(f.variables[n].step)) for n in ("xspace", "yspace", "zspace")]
        if stored.shape[0] == 1:
            spacing[2] = None
    finally:
        f.close()
    return {"values": values[..., np.newaxis], "spacing": spacing, "inverted": None, "scales": len(scales)}


def truth_ecat(paths, attrs):
    """nibabel: each matrix's planes times its scale factor (and the file's calibration factor)."""
    import nibabel as nib
    sub = nib.ecat.load(paths[0]).get_subheaders()
    frames, scales = [], set()
    for m in range(len(sub.subheaders)):
        data = sub.data_from_fileobj(m)[:, ::-1, ::-1]  # y and z as the file orders them
        frames.append(data.transpose(2, 1, 0).astype(np.float64))
        scales.add(float(sub.subheaders[m]["scale_factor"]))
    h = sub.subheaders[0]
    spacing = [float(h[k]) * 10 for k in ("x_pixel_size", "y_pixel_size", "z_pixel_size")]
    values = np.concatenate(frames)
    if values.shape[0] == 1:
        spacing[2] = None
    return {"values": values[..., np.newaxis], "spacing": spacing, "inverted": None, "scales": len(scales)}


def truth_interfile(paths, attrs):
    """medcon's pixel listing and its slice spacing (the reading the study tests use)."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "fixtures"))
    import research_oracle
    data, spacing = research_oracle.interfile(paths[0])
    if data.shape[0] == 1:
        spacing[2] = None
    return {"values": data.astype(np.float64)[..., np.newaxis], "spacing": spacing, "inverted": None, "scales": 1}


TRUTH = {"dicom": truth_dicom, "series": truth_series, "enhanced": truth_enhanced, "tiff": truth_tiff,
         "analyze": truth_analyze, "minc": truth_minc, "ecat": truth_ecat, "interfile": truth_interfile}


# ---------------------------------------------------------------------------------------------------
# QRN's reading and the verdict.

def run_qrn(qrn_load, paths, raw):
    try:
        p = subprocess.run([qrn_load, "--raw", raw] + paths, capture_output=True, text=True, timeout=120)
    except (OSError, subprocess.TimeoutExpired) as e:
        return None, "qrn-load did not run to its end: %s" % e
    if "Sanitizer" in p.stderr or "runtime error:" in p.stderr:  # the sanitizer tree's qrn-load
        return None, "sanitizer report: " + p.stderr[-2000:]
    try:
        out = json.loads(p.stdout)
    except ValueError:
        return None, "qrn-load printed no JSON (exit %d): %s %s" % (p.returncode, p.stdout[-300:], p.stderr[-300:])
    if p.returncode not in (0, 1):
        return None, "qrn-load exit %d: %s" % (p.returncode, p.stderr[-300:])
    return out, None


def qrn_voxels(out, raw):
    """The voxels as held: (z, y, x, 1) numbers, or (z, y, x, 3) red, green, blue bytes."""
    x, y, z = out["dimensions"]
    data = open(raw, "rb").read() if os.path.exists(raw) else b""
    samples = out["Samples_Per_Pixel"]
    if samples == 1:
        dtype = np.uint8 if out["Bits_Allocated"] <= 8 else ("<i2" if out["Signed_Data"] else "<u2")
        v = np.frombuffer(data, dtype=dtype).astype(np.float64)
        return v.reshape(z, y, x, 1) if v.size == x * y * z else None
    v = np.frombuffer(data, dtype=np.uint8)
    if v.size != x * y * z * samples:
        return None
    # Each voxel's bytes: blue, green, red (and alpha).
    return v.reshape(z, y, x, samples)[..., 2::-1]


def names_a_file(out, paths):
    return any(p in m for m in out["messages"] for p in paths)


def judge(case, folder, qrn_load):
    """None when the case agrees, else the reason it does not."""
    paths = [os.path.join(folder, case["id"], n) for n in case["open"]]
    raw = os.path.join(folder, case["id"], "qrn.raw")
    try:
        truth = TRUTH[case["format"]](paths, case["attrs"])
    except Refused as r:
        truth = {"refused": str(r)}
    out, error = run_qrn(qrn_load, paths, raw)
    if error:
        return error
    if "refused" in truth:
        if out["ok"]:
            return "loaded; the README refuses it (%s)" % truth["refused"]
        if not names_a_file(out, paths):
            return "refused without naming the file: %s" % out["messages"]
        return None
    if not out["ok"]:
        return "refused: %s" % out["messages"]
    want = truth["values"]
    z, y, x = want.shape[:3]
    if out["dimensions"] != [x, y, z]:
        return "dimensions %s, expected %s" % (out["dimensions"], [x, y, z])
    voxels = qrn_voxels(out, raw)
    if voxels is None or voxels.shape[-1] != want.shape[-1]:
        return "voxel layout: %d samples of %d bits, expected %d samples" % (
            out["Samples_Per_Pixel"], out["Bits_Allocated"], want.shape[-1])
    slope, intercept = out["rescale"]
    if case["format"] == "analyze" and slope == 0:
        slope = 1.0  # Analyze 7.5 has no scale, and a NIfTI-1 scl_slope of 0 means none: the values as stored
    bound = 0.0
    if want.dtype == np.uint8:
        got = voxels
        tolerance = 0
    elif truth.get("stored") is not None and any("shown as stored" in m for m in out["messages"]) and \
            names_a_file(out, paths):
        # Files whose scales cannot be brought to one without loss: shown as stored, named.
        got, want = voxels, truth["stored"]
        tolerance = 0
    else:
        got = voxels * slope + intercept
        # Slices of different scales are brought to one rescale: exactly where whole factors join them,
        # else rounded to the nearest step of the common scale, which QRN says naming the file. Only
        # then may a value differ from the reader's, by at most half a step.
        if truth["scales"] > 1 and names_a_file(out, paths):
            bound = abs(slope) / 2
        # QRN holds the rescale slope and intercept in single precision: each carries a rounding of at
        # most half a unit in the last place of a float (2^-24 of it) into the real value.
        single = 2.0 ** -24 * (np.abs(voxels * slope) + abs(intercept))
        tolerance = bound + single + FLOAT_NOISE * np.maximum(1.0, np.abs(want))
    bad = np.argwhere(np.abs(got - want) > tolerance) if want.dtype != np.uint8 else np.argwhere(got != want)
    if len(bad):
        k = tuple(bad[0])
        return "%d voxels differ; first at z,y,x=%s: QRN %s, expected %s (rescale %s%s)" % (
            len(bad), k[:3], got[k[:3]].tolist(), want[k[:3]].tolist(), out["rescale"],
            ", rounding allowed: %g" % bound if bound else "")
    for axis, (w, g) in enumerate(zip(truth["spacing"], out["spacing"])):
        if w is not None and abs(w - g) > FLOAT_NOISE * max(1.0, abs(w)):
            return "spacing %s, expected %s" % (out["spacing"], truth["spacing"])
    if truth["inverted"] is not None and out["Inverted_Data"] != truth["inverted"]:
        return "Inverted_Data %s, expected %s" % (out["Inverted_Data"], truth["inverted"])
    return None


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--qrn-load", required=True)
    ap.add_argument("--seed", type=int, default=64)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--formats", default=",".join(make_corpus.FORMATS))
    ap.add_argument("--keep", help="write the corpus here and keep it")
    ap.add_argument("--corpus", help="judge the corpus already in this folder")
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args(argv)
    formats = a.formats.split(",")
    for f in formats:
        if f not in make_corpus.FORMATS:
            ap.error("unknown format " + f)
    folder = a.corpus or a.keep or tempfile.mkdtemp(prefix="qrn-differential-")
    try:
        if a.corpus:
            cases = json.load(open(os.path.join(folder, "cases.json")))
        else:
            cases = make_corpus.make(a.seed, a.count, folder, formats)
        with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            verdicts = list(pool.map(lambda c: judge(c, folder, a.qrn_load), cases))
    finally:
        if not a.keep and not a.corpus:
            shutil.rmtree(folder, ignore_errors=True)
    drawn, failed = {}, {}
    for case, verdict in zip(cases, verdicts):
        drawn[case["format"]] = drawn.get(case["format"], 0) + 1
        if verdict:
            failed[case["format"]] = failed.get(case["format"], 0) + 1
            print("FAIL case %s (%s): %s" % (case["id"], case["format"], verdict))
            print("     drawn: %s" % json.dumps(case["attrs"], sort_keys=True))
    print("%s, %d cases; drawn per format: %s" % (
        "corpus " + a.corpus if a.corpus else "seed %d" % a.seed, len(cases), ", ".join("%s %d" % (f, drawn[f]) for f in sorted(drawn))))
    print("disagreements: %d%s" % (sum(failed.values()), "" if not failed else " (" + ", ".join(
        "%s %d" % (f, failed[f]) for f in sorted(failed)) + ")"))
    if a.keep and failed:
        print("corpus kept in %s" % folder)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
