#!/usr/bin/python3
"""Writes a corpus of image files whose attributes are drawn at random, reproducibly from a seed.

usage: make_corpus.py SEED COUNT DIR [--formats dicom,series,enhanced,tiff,analyze,minc]

Each case is a folder DIR/NNNN holding its files; DIR/cases.json lists the cases in order:
{"id", "format", "attrs" (what was drawn), "open" (the file names to open, in the order given)}.
The same seed and count give the same corpus (the writers' own stamps, as UIDs, are drawn too).
Files are written by the independent writers: pydicom (and dcmtk's dcmconv for the transfer syntax
and the length encoding of sequences), tifffile, nibabel and ncgen.
"""
import json
import os
import random
import subprocess
import sys

import numpy as np

FORMATS = ["dicom", "series", "enhanced", "tiff", "analyze", "minc", "ecat", "interfile"]
# How often each format is drawn: the DICOM space is the largest.
WEIGHTS = {"dicom": 5, "series": 2, "enhanced": 2, "tiff": 2, "analyze": 1, "minc": 2, "ecat": 1, "interfile": 1}

IMPLICIT = "1.2.840.10008.1.2"
EXPLICIT = "1.2.840.10008.1.2.1"
BIG = "1.2.840.10008.1.2.2"
CT = "1.2.840.10008.5.1.4.1.1.2"
MR_ENHANCED = "1.2.840.10008.5.1.4.1.1.4.1"
CT_ENHANCED = "1.2.840.10008.5.1.4.1.1.2.1"
SECONDARY = "1.2.840.10008.5.1.4.1.1.7"


def uid(rng):
    return "1.2.826.0.1.3680043.9.7431." + ".".join(str(rng.randrange(1, 10 ** 8)) for _ in range(3))


def stored_values(rng, shape, bits_stored, signed):
    """Samples spread over the whole stored range, with both ends present."""
    lo, hi = (-(1 << (bits_stored - 1)), (1 << (bits_stored - 1)) - 1) if signed else (0, (1 << bits_stored) - 1)
    nprng = np.random.default_rng(rng.randrange(1 << 30))
    a = nprng.integers(lo, hi + 1, size=shape, dtype=np.int64)
    flat = a.reshape(-1)
    flat[0] = lo
    flat[-1] = hi
    return a


def with_junk(values, bits_alloc, bits_stored, junk, rng):
    """The stored patterns in words of bits_alloc bits, with random bits above High Bit when junk is set."""
    mask = (1 << bits_stored) - 1
    words = values.astype(np.int64) & mask
    if junk and bits_alloc > bits_stored:
        nprng = np.random.default_rng(rng.randrange(1 << 30))
        above = nprng.integers(0, 1 << (bits_alloc - bits_stored), size=values.shape, dtype=np.int64)
        words |= above << bits_stored
    elif values.min() < 0:  # signed without junk: the sign extended through the word, as most writers do
        words = values.astype(np.int64) & ((1 << bits_alloc) - 1)
    return words.astype({8: np.uint8, 16: np.uint16, 32: np.uint32}[bits_alloc])


def sequence_item(rng, undefined):
    from pydicom.dataset import Dataset
    from pydicom.sequence import Sequence
    item = Dataset()
    item.ReferencedSOPClassUID = CT
    item.ReferencedSOPInstanceUID = uid(rng)
    if rng.random() < 0.5:  # a nested sequence
        inner = Dataset()
        inner.CodeValue = "121311"
        inner.CodingSchemeDesignator = "DCM"
        inner.CodeMeaning = "Localizer"
        inner.is_undefined_length_sequence_item = undefined
        item.PurposeOfReferenceCodeSequence = Sequence([inner])
        item["PurposeOfReferenceCodeSequence"].is_undefined_length = undefined
    item.is_undefined_length_sequence_item = undefined
    return item


def base_dataset(rng, sop_class, a):
    from pydicom.dataset import Dataset, FileMetaDataset
    from pydicom.sequence import Sequence
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = uid(rng)
    meta.TransferSyntaxUID = EXPLICIT
    meta.ImplementationClassUID = "1.2.826.0.1.3680043.9.7431.1"
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = a["study_uid"]
    ds.SeriesInstanceUID = a["series_uid"]
    ds.Modality = "MR" if sop_class == MR_ENHANCED else "CT"
    ds.PatientName = "Drawn^Case"
    ds.PatientID = "D%d" % a["seed"]
    ds.StudyDate = "20240102"
    ds.SeriesNumber = 1
    ds.InstanceNumber = a.get("instance", 1)
    if a["sequences"] != "none":
        # A sequence before the pixels (Referenced Image Sequence, group 0008) of one or two items.
        undefined = a["sequences"] == "undefined"
        items = [sequence_item(rng, undefined) for _ in range(rng.randint(1, 2))]
        ds.ReferencedImageSequence = Sequence(items)
        ds["ReferencedImageSequence"].is_undefined_length = undefined
    return ds


def word_type(a):
    """pydicom writes OW values as given: in the byte order of the syntax it writes (dcmconv swaps them
    itself, from the little endian file it reads)."""
    return ">u2" if a["syntax"] == BIG and a["writer"] == "pydicom" else "<u2"


def set_pixels(ds, a, words):
    """words: (frames, rows, cols[, samples]) of uint8/uint16 as stored."""
    frames, rows, cols = words.shape[:3]
    ds.Rows = rows
    ds.Columns = cols
    ds.BitsAllocated = a["bits_allocated"]
    ds.BitsStored = a["bits_stored"]
    ds.HighBit = a["bits_stored"] - 1
    ds.PixelRepresentation = a["signed"]
    ds.SamplesPerPixel = a.get("samples", 1)
    ds.PhotometricInterpretation = a["photometric"]
    if ds.SamplesPerPixel > 1:
        ds.PlanarConfiguration = a["planar"]
        if a["planar"]:
            words = np.moveaxis(words, -1, 1)  # frames, samples, rows, cols
    if a.get("frames_attr"):
        ds.NumberOfFrames = frames
    kind = {8: np.uint8, 16: word_type(a), 32: word_type(a).replace("2", "4")}[a["bits_allocated"]]
    data = np.ascontiguousarray(words).astype(kind).tobytes()
    if len(data) % 2:
        data += b"\0"
    ds.PixelData = data
    ds["PixelData"].VR = "OB" if a["bits_allocated"] == 8 else "OW"


def write_dicom(ds, path, a):
    """Writes with pydicom in the drawn syntax, or with pydicom then dcmconv (which sets every sequence's
    length encoding and the transfer syntax)."""
    syntax = a["syntax"]
    if a["writer"] == "dcmconv":
        tmp = path + ".src"
        ds.file_meta.TransferSyntaxUID = EXPLICIT
        ds.is_little_endian, ds.is_implicit_VR = True, False
        ds.save_as(tmp, write_like_original=False)
        flag = {IMPLICIT: "+ti", EXPLICIT: "+te", BIG: "+tb"}[syntax]
        lengths = "-e" if a["sequences"] == "undefined" else "+e"
        subprocess.run(["dcmconv", flag, lengths, tmp, path], check=True, capture_output=True)
        os.remove(tmp)
        return
    ds.file_meta.TransferSyntaxUID = syntax
    ds.is_little_endian = syntax != BIG
    ds.is_implicit_VR = syntax == IMPLICIT
    ds.save_as(path, write_like_original=False)


def draw_common(rng, a):
    a["syntax"] = rng.choice([IMPLICIT, EXPLICIT, BIG])
    a["writer"] = rng.choice(["pydicom", "pydicom", "dcmconv"])
    a["sequences"] = rng.choice(["none", "defined", "undefined"])
    a["study_uid"] = uid(rng)
    a["series_uid"] = uid(rng)


def draw_grey(rng, a):
    a["bits_allocated"] = rng.choice([8, 16, 16] * 8 + [32])
    a["bits_stored"] = {8: rng.choice([8, 7, 6]), 16: rng.choice([16, 12, 12, 10, 9, 15]), 32: 32}[a["bits_allocated"]]
    a["signed"] = rng.choice([0, 0, 1])
    a["junk"] = a["bits_stored"] < a["bits_allocated"] and rng.random() < 0.3
    a["photometric"] = rng.choice(["MONOCHROME2", "MONOCHROME2", "MONOCHROME1"])


def draw_scale(rng, a):
    kind = rng.choice(["none", "rescale", "rescale", "rescale", "lut"])
    if kind == "lut" and a.get("bits_allocated") == 32:
        kind = "none"  # a refused layout: its table would not fit a descriptor
    if kind == "lut" and a.get("photometric") == "MONOCHROME1":
        # QRN holds MONOCHROME1 values inverted at load under the file's rescale; a table indexed by
        # stored values has no such inverse: not drawn.
        kind = "rescale"
    a["scale"] = kind
    if kind == "rescale":
        a["slope"] = rng.choice(["1", "2", "0.5", "-1", "0.25", "1.5", "-2.5", "3"])
        a["intercept"] = rng.choice(["0", "-1024", "3.5", "-0.5", "100", "-7.25"])
    if rng.random() < 0.5:
        a["window"] = [rng.choice([40, 300, 1000]), rng.choice([80, 400, 2000])]


def apply_scale(ds, a, rng):
    from pydicom.dataset import Dataset
    from pydicom.sequence import Sequence
    if a["scale"] == "rescale":
        ds.RescaleSlope = a["slope"]
        ds.RescaleIntercept = a["intercept"]
        ds.RescaleType = "US"
    elif a["scale"] == "lut":
        # A Modality LUT: stored values from first mapped on index a table of 16-bit entries.
        bits = a["bits_stored"]
        signed = a["signed"]
        lo = -(1 << (bits - 1)) if signed else 0
        entries = min(1 << bits, 4096)
        first = lo + rng.randrange(0, max(1, (1 << bits) - entries + 1))
        lut = Dataset()
        lut.LUTDescriptor = [entries if entries < 65536 else 0, first, 16]
        lut["LUTDescriptor"].VR = "SS" if first < 0 else "US"
        step = rng.choice([1, 3, 7])
        # A straight line (a rescale in table form) or a curve: QRN applies the one, refuses the other.
        a["lut_curve"] = rng.random() < 0.3
        offset = rng.randrange(0, 1000)
        table = [(offset + i * step + (rng.randrange(0, 3) if a["lut_curve"] else 0)) % 65536
                 for i in range(entries)]
        lut.LUTData = table
        lut["LUTData"].VR = "US"
        lut.ModalityLUTType = "HU"
        lut.is_undefined_length_sequence_item = a["sequences"] == "undefined"
        ds.ModalityLUTSequence = Sequence([lut])
        a["lut"] = [entries, first, 16, step]
    if a.get("window"):
        ds.WindowCenter = a["window"][0]
        ds.WindowWidth = a["window"][1]


def geometry(ds, a, rng, z0=0.0):
    if not a["geometry"]:
        return
    ds.PixelSpacing = a["pixel_spacing"]
    ds.SliceThickness = a["thickness"]
    row, column = a.get("orientation", [[1, 0, 0], [0, 1, 0]])
    normal = np.cross(row, column)
    ds.ImageOrientationPatient = [float(v) for v in row + column]
    ds.ImagePositionPatient = [round(float(o + z0 * n), 6) for o, n in zip([-10.5, 4.25, 7.0], normal)]


def draw_geometry(rng, a):
    a["geometry"] = rng.random() < 0.7
    if a["geometry"]:
        a["pixel_spacing"] = [rng.choice(["0.5", "0.75", "1", "1.25"]), rng.choice(["0.5", "0.75", "1", "0.8"])]
        a["thickness"] = rng.choice(["1", "2.5", "3", "0.6"])


def size(rng):
    return rng.choice([rng.randint(1, 7), rng.randint(8, 40), rng.randint(8, 40)])


def case_dicom(rng, d, a):
    draw_common(rng, a)
    a["kind"] = rng.choice(["grey", "grey", "grey", "rgb", "palette", "ybr"] * 5 + ["rgb16", "palette16"])
    a["rows"], a["cols"] = size(rng), size(rng)
    a["frames"] = rng.choice([1, 1, 2, 3, 4, 5])
    a["frames_attr"] = a["frames"] > 1 or rng.random() < 0.3
    draw_geometry(rng, a)
    shape = (a["frames"], a["rows"], a["cols"])
    if a["kind"] == "grey":
        draw_grey(rng, a)
        draw_scale(rng, a)
        values = stored_values(rng, shape, a["bits_stored"], a["signed"])
        words = with_junk(values, a["bits_allocated"], a["bits_stored"], a["junk"], rng)
    else:
        wide = a["kind"] in ("rgb16", "palette16")  # 16-bit colour samples and indices: refused layouts
        a.update(bits_allocated=16 if wide else 8, bits_stored=16 if wide else 8, signed=0, scale="none")
        if a["kind"] in ("palette", "palette16"):
            a["photometric"] = "PALETTE COLOR"
            a["entry_bits"] = rng.choice([8, 16])
            a["entries"] = rng.choice([256, 256, 200, 16])
            a["first_mapped"] = rng.choice([0, 0, 10, 100])
            words = stored_values(rng, shape, a["bits_stored"], 0).astype(np.uint16 if wide else np.uint8)
        else:
            a["photometric"] = "YBR_FULL" if a["kind"] == "ybr" else "RGB"
            a["samples"] = 3
            a["planar"] = rng.choice([0, 1])
            words = stored_values(rng, shape + (3,), a["bits_stored"], 0).astype(np.uint16 if wide else np.uint8)
    ds = base_dataset(rng, CT if a["kind"] == "grey" else SECONDARY, a)
    geometry(ds, a, rng)
    if a["geometry"] and a["frames"] > 1:
        ds.SpacingBetweenSlices = a["thickness"]
    set_pixels(ds, a, words)
    if a["kind"] == "grey":
        apply_scale(ds, a, rng)
    if a["kind"] in ("palette", "palette16"):
        nprng = np.random.default_rng(rng.randrange(1 << 30))
        top = 256 if a["entry_bits"] == 8 else 65536
        for colour in ("Red", "Green", "Blue"):
            table = nprng.integers(0, top, size=a["entries"])
            setattr(ds, colour + "PaletteColorLookupTableDescriptor", [a["entries"], a["first_mapped"], a["entry_bits"]])
            ds[colour + "PaletteColorLookupTableDescriptor"].VR = "US"
            if a["entry_bits"] == 8:
                raw = table.astype(np.uint8).tobytes()
                if len(raw) % 2:
                    raw += b"\0"
                if word_type(a) == ">u2":
                    # Two entries to a word, the first in its low byte: a big endian word holds it second.
                    raw = np.frombuffer(raw, "<u2").astype(">u2").tobytes()
            else:
                raw = table.astype(word_type(a)).tobytes()
            setattr(ds, colour + "PaletteColorLookupTableData", raw)
            ds[colour + "PaletteColorLookupTableData"].VR = "OW"
    path = os.path.join(d, "image.dcm")
    write_dicom(ds, path, a)
    return ["image.dcm"]


def case_series(rng, d, a):
    """2 to 4 single-frame files of one series that differ in one attribute at a time."""
    draw_common(rng, a)
    a["kind"] = "grey"
    a["rows"], a["cols"] = size(rng), size(rng)
    a["frames"], a["frames_attr"] = 1, False
    a["geometry"] = True
    a["pixel_spacing"] = ["0.75", "0.75"]
    a["thickness"] = rng.choice(["1", "2.5"])
    draw_grey(rng, a)
    a["junk"] = False
    draw_scale(rng, a)
    if a["scale"] == "lut":
        a["scale"] = "none"
    a["files"] = rng.randint(2, 4)
    # Axial, coronal, sagittal or oblique (30 degrees about the column direction): the slices lie along
    # the normal of their rows and columns.
    c, s = float(np.cos(np.pi / 6)), float(np.sin(np.pi / 6))
    a["orientation"] = rng.choice([[[1, 0, 0], [0, 1, 0]], [[1, 0, 0], [0, 0, -1]], [[0, 1, 0], [0, 0, -1]],
                                   [[c, 0, s], [0, 1, 0]]])
    a["varies"] = rng.choice(["nothing", "slope", "intercept", "window", "spacing", "size", "sign", "order"])
    a["differing_file"] = rng.randrange(1, a["files"])
    names = []
    for k in range(a["files"]):
        fa = dict(a)
        fa["instance"] = k + 1
        other = k == a["differing_file"]
        if other and a["varies"] == "slope":
            fa["scale"], fa["slope"] = "rescale", rng.choice(["2", "0.5", "1.25", "-1"])
            fa.setdefault("intercept", "0")
        if other and a["varies"] == "intercept":
            fa["scale"], fa["intercept"] = "rescale", rng.choice(["10", "-3.5", "1000"])
            fa.setdefault("slope", "1")
        if other and a["varies"] == "window":
            fa["window"] = [55, 555]
        if other and a["varies"] == "spacing":
            fa["pixel_spacing"] = ["0.8", "0.8"]
        rows = a["rows"] + (1 if other and a["varies"] == "size" else 0)
        if other and a["varies"] == "sign":
            fa["signed"] = 1 - a["signed"]
            if a["bits_allocated"] == 8:
                fa["bits_allocated"], fa["bits_stored"] = 16, 12
        values = stored_values(rng, (1, rows, a["cols"]), fa["bits_stored"], fa["signed"])
        words = with_junk(values, fa["bits_allocated"], fa["bits_stored"], False, rng)
        ds = base_dataset(rng, CT, fa)
        geometry(ds, fa, rng, z0=float(a["thickness"]) * k)
        set_pixels(ds, fa, words)
        apply_scale(ds, fa, rng)
        name = "s%d.dcm" % k
        write_dicom(ds, os.path.join(d, name), fa)
        names.append(name)
        if other:
            a["file_attrs"] = {key: fa[key] for key in ("signed", "bits_allocated", "slope", "intercept",
                                                          "pixel_spacing", "window") if key in fa}
    if a["varies"] == "order":
        rng.shuffle(names)
    return names


def case_enhanced(rng, d, a):
    """An enhanced multi-frame file: shared and per-frame functional groups."""
    from pydicom.dataset import Dataset
    from pydicom.sequence import Sequence
    draw_common(rng, a)
    a["kind"] = "enhanced"
    a["rows"], a["cols"] = size(rng), size(rng)
    a["frames"], a["frames_attr"] = rng.randint(1, 5), True
    a["bits_allocated"] = 16
    a["bits_stored"] = rng.choice([16, 12])
    a["signed"] = rng.choice([0, 1])
    a["junk"] = False
    a["photometric"] = "MONOCHROME2"
    a["geometry"] = rng.random() < 0.8
    a["pixel_spacing"] = [rng.choice(["0.4069", "0.5", "1"])] * 2
    a["spacing_z"] = rng.choice(["1", "2", "3.132"])
    a["shared_scale"] = rng.choice([None, None, ["0.5", "10"], ["2", "-5"], ["1", "-1024"]])
    a["frame_scales"] = [rng.choice([None, None, ["1", "0"], ["3", "0"], ["0.25", "1"], ["4", "-2"]])
                         for _ in range(a["frames"])] if rng.random() < 0.5 else [None] * a["frames"]
    sop = rng.choice([MR_ENHANCED, CT_ENHANCED])
    ds = base_dataset(rng, sop, a)

    def item(undefined):
        it = Dataset()
        it.is_undefined_length_sequence_item = undefined
        return it

    def seq(parent, name, items):
        setattr(parent, name, Sequence(items))
        parent[name].is_undefined_length = a["sequences"] == "undefined"

    u = a["sequences"] == "undefined"
    shared = item(u)
    if a["geometry"]:
        pm = item(u)
        pm.PixelSpacing = a["pixel_spacing"]
        pm.SliceThickness = a["spacing_z"]
        pm.SpacingBetweenSlices = a["spacing_z"]
        seq(shared, "PixelMeasuresSequence", [pm])
        po = item(u)
        po.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        seq(shared, "PlaneOrientationSequence", [po])
    if a["shared_scale"]:
        pv = item(u)
        pv.RescaleSlope, pv.RescaleIntercept, pv.RescaleType = a["shared_scale"] + ["US"]
        seq(shared, "PixelValueTransformationSequence", [pv])
    seq(ds, "SharedFunctionalGroupsSequence", [shared])
    frames = []
    for k in range(a["frames"]):
        f = item(u)
        if a["geometry"]:
            pp = item(u)
            pp.ImagePositionPatient = [0, 0, float(a["spacing_z"]) * k]
            seq(f, "PlanePositionSequence", [pp])
        fc = item(u)
        fc.InStackPositionNumber = k + 1
        seq(f, "FrameContentSequence", [fc])
        if a["frame_scales"][k]:
            pv = item(u)
            pv.RescaleSlope, pv.RescaleIntercept, pv.RescaleType = a["frame_scales"][k] + ["US"]
            seq(f, "PixelValueTransformationSequence", [pv])
        frames.append(f)
    seq(ds, "PerFrameFunctionalGroupsSequence", frames)
    values = stored_values(rng, (a["frames"], a["rows"], a["cols"]), a["bits_stored"], a["signed"])
    set_pixels(ds, a, with_junk(values, 16, a["bits_stored"], False, rng))
    write_dicom(ds, os.path.join(d, "enhanced.dcm"), a)
    return ["enhanced.dcm"]


def case_tiff(rng, d, a):
    import tifffile
    a["rows"], a["cols"] = size(rng), size(rng)
    a["pages"] = rng.randint(1, 4)
    a["dtype"] = rng.choice(["uint8", "uint8", "uint16", "int16", "int8"])
    colour = rng.random()
    a["samples"] = (3 if colour < 0.3 else 4 if colour < 0.4 else 1) if a["dtype"] in ("uint8", "uint16") else 1
    if a["samples"] > 1 and a["dtype"] == "uint16" and rng.random() < 0.7:
        a["dtype"] = "uint8"  # 16-bit colour is refused: drawn less often
    a["photometric"] = "rgb" if a["samples"] > 1 else rng.choice(["minisblack", "minisblack", "miniswhite"])
    a["storage"] = rng.choice(["strips"] * 8 + ["zlib", "tiles"])
    a["rowsperstrip"] = rng.choice([None, 1, 3, 7])
    a["description"] = rng.choice(["none"] * 6 + ["imagej"] * 3 + ["ome"] * 3 + ["imagej_channels", "ome_channels"]) \
        if a["samples"] == 1 else "none"
    if a["description"] != "none":
        # tifffile takes a trailing axis of 1 in a described stack for something else than columns
        a["rows"], a["cols"] = max(a["rows"], 2), max(a["cols"], 2)
    if a["description"].startswith("imagej") and a["dtype"] in ("int8", "int16"):
        a["dtype"] = "u" + a["dtype"]  # ImageJ's sample types are unsigned
    a["resolution"] = rng.choice([None, [4.0, 4.0], [10.0, 8.0], [2.5, 2.5]])
    a["unit"] = rng.choice(["CENTIMETER", "INCH", "NONE"]) if a["resolution"] else None
    dt = np.dtype(a["dtype"])
    info = np.iinfo(dt)
    nprng = np.random.default_rng(rng.randrange(1 << 30))
    shape = (a["pages"], a["rows"], a["cols"]) + ((a["samples"],) if a["samples"] > 1 else ())
    data = nprng.integers(info.min, int(info.max) + 1, size=shape, dtype=np.int64).astype(dt)
    kw = {}
    if a["storage"] == "zlib":
        kw["compression"] = "zlib"
    if a["storage"] == "tiles":
        kw["tile"] = (16, 16)
    elif a["rowsperstrip"]:
        kw["rowsperstrip"] = a["rowsperstrip"]
    if a["resolution"]:
        kw["resolution"] = tuple(a["resolution"])
        kw["resolutionunit"] = getattr(tifffile.RESUNIT, a["unit"])
    path = os.path.join(d, "stack.tif")
    if a["description"].endswith("channels"):
        # Two channels of the stack: ImageJ orders them inside each slice, OME before the slices.
        second = nprng.integers(info.min, int(info.max) + 1, size=shape, dtype=np.int64).astype(dt)
        if a["description"] == "imagej_channels":
            tifffile.imwrite(path, np.stack([data, second], axis=1), imagej=True, metadata={"axes": "ZCYX"}, **kw)
        else:
            tifffile.imwrite(path, np.stack([data, second]), ome=True, metadata={"axes": "CZYX"},
                             photometric=a["photometric"], **kw)
    elif a["description"] == "imagej":
        tifffile.imwrite(path, data, imagej=True, metadata={"axes": "ZYX"}, **kw)
    elif a["description"] == "ome":
        tifffile.imwrite(path, data, ome=True, metadata={"axes": "ZYX"}, photometric=a["photometric"], **kw)
    else:
        # Pages written one by one: each its own IFD.
        with tifffile.TiffWriter(path) as w:
            for page in data:
                extra = {"extrasamples": [2]} if a["samples"] == 4 else {}
                w.write(page, photometric=a["photometric"], metadata=None, **extra, **kw)
    return ["stack.tif"]


def case_analyze(rng, d, a):
    import nibabel as nib
    a["kind"] = rng.choice(["analyze", "analyze", "nifti_pair"])
    choices = ["uint8", "int16", "int16"] if a["kind"] == "analyze" else ["uint8", "int16", "uint16", "int8"]
    a["dtype"] = rng.choice(choices)
    a["endian"] = rng.choice(["<", ">"])
    a["shape"] = [size(rng), size(rng), rng.randint(1, 5)] + ([rng.randint(2, 3)] if rng.random() < 0.2 else [])
    a["zooms"] = [rng.choice([0.5, 1.0, 1.5]), rng.choice([0.5, 1.0, 2.0]), rng.choice([1.0, 2.5, 3.0])]
    dt = np.dtype(a["dtype"])
    info = np.iinfo(dt)
    nprng = np.random.default_rng(rng.randrange(1 << 30))
    data = nprng.integers(info.min, int(info.max) + 1, size=a["shape"], dtype=np.int64).astype(dt)
    cls = nib.AnalyzeImage if a["kind"] == "analyze" else nib.Nifti1Pair
    header = cls.header_class(endianness=a["endian"])
    header.set_data_dtype(dt)
    img = cls(data, np.diag(a["zooms"] + [1]), header=header)
    img.header.set_zooms(tuple(a["zooms"] + [1.0] * (len(a["shape"]) - 3)))
    if a["kind"] == "nifti_pair":
        img.header["scl_slope"] = 1
        img.header["scl_inter"] = 0
    path = os.path.join(d, "pair.hdr")
    nib.save(img, path)
    return ["pair.hdr"]


def case_minc(rng, d, a):
    a["rows"], a["cols"], a["slices"] = size(rng), size(rng), rng.randint(1, 5)
    a["type"] = rng.choice(["byte", "short", "short"] * 6 + ["int", "float"])
    a["sign"] = rng.choice(["unsigned", "signed"])
    a["per_slice"] = rng.random() < 0.5
    a["range_given"] = rng.random() < 0.8
    bits = {"byte": 8, "short": 16, "int": 16, "float": 16}[a["type"]]  # int and float: values of 16 bits
    lo, hi = (0, (1 << bits) - 1) if a["sign"] == "unsigned" else (-(1 << (bits - 1)), (1 << (bits - 1)) - 1)
    if a["range_given"] and rng.random() < 0.5:
        lo, hi = lo + rng.randrange(0, 20), hi - rng.randrange(0, 20)  # a valid range inside the type's
    a["valid_range"] = [lo, hi]
    n = a["slices"] if a["per_slice"] else 1
    a["image_min"] = [rng.choice([0.0, -1024.0, -1.5, 10.0]) for _ in range(n)]
    a["image_max"] = [m + rng.choice([1.0, 255.0, 4095.0, 100.5, 2.0]) for m in a["image_min"]]
    a["step"] = [rng.choice([2.0, 1.0, 0.8]), rng.choice([2.0, 1.0, 0.8]), rng.choice([1.0, 2.5, -3.0])]
    nprng = np.random.default_rng(rng.randrange(1 << 30))
    data = nprng.integers(lo, hi + 1, size=(a["slices"], a["rows"], a["cols"]), dtype=np.int64)
    if bits == 8:
        text = ",".join(str(int(v) if a["sign"] == "signed" or v < 128 else int(v) - 256) for v in data.reshape(-1))
    else:
        text = ",".join(str(int(v) if a["sign"] == "signed" or v < 32768 else int(v) - 65536) for v in data.reshape(-1))
    ntype = a["type"]
    scale_dims = "(zspace)" if a["per_slice"] else ""
    valid = ""
    if a["range_given"]:
        valid = f"\t\timage:valid_range = {lo}.0, {hi}.0 ;\n"
    cdl = f"""netcdf drawn {{
dimensions:
\tzspace = {a['slices']} ;
\tyspace = {a['rows']} ;
\txspace = {a['cols']} ;
variables:
\tint zspace ;
\t\tzspace:varid = "MINC standard variable" ;
\t\tzspace:vartype = "dimension____" ;
\t\tzspace:step = {a['step'][2]} ;
\t\tzspace:start = 0.0 ;
\tint yspace ;
\t\tyspace:varid = "MINC standard variable" ;
\t\tyspace:vartype = "dimension____" ;
\t\tyspace:step = {a['step'][1]} ;
\t\tyspace:start = 0.0 ;
\tint xspace ;
\t\txspace:varid = "MINC standard variable" ;
\t\txspace:vartype = "dimension____" ;
\t\txspace:step = {a['step'][0]} ;
\t\txspace:start = 0.0 ;
\tdouble image-max{scale_dims} ;
\t\timage-max:varid = "MINC standard variable" ;
\t\timage-max:vartype = "var_attribute" ;
\tdouble image-min{scale_dims} ;
\t\timage-min:varid = "MINC standard variable" ;
\t\timage-min:vartype = "var_attribute" ;
\t{ntype} image(zspace, yspace, xspace) ;
\t\timage:varid = "MINC standard variable" ;
\t\timage:vartype = "group________" ;
\t\timage:signtype = "{a['sign']}__" ;
{valid}\t\timage:image-max = "--->image-max" ;
\t\timage:image-min = "--->image-min" ;
data:
 image-max = {", ".join(repr(v) for v in a['image_max'])} ;
 image-min = {", ".join(repr(v) for v in a['image_min'])} ;
 image = {text} ;
}}
"""
    cdl_path = os.path.join(d, "drawn.cdl")
    with open(cdl_path, "w") as f:
        f.write(cdl)
    subprocess.run(["ncgen", "-b", "-k", "classic", "-o", os.path.join(d, "drawn.mnc"), cdl_path], check=True,
                   capture_output=True)
    os.remove(cdl_path)
    return ["drawn.mnc"]


def nuclear_medicine(rng, path, a, slope, instance):
    """A pydicom NM file of unsigned 16-bit frames, as medcon reads them."""
    from pydicom.dataset import Dataset, FileMetaDataset
    ds = base_dataset(rng, "1.2.840.10008.5.1.4.1.1.20", dict(a, sequences="none", instance=instance))
    ds.Modality = "NM"
    ds.AcquisitionNumber = 1
    ds.PixelSpacing = a["pixel_spacing"]
    ds.SliceThickness = a["thickness"]
    ds.RescaleSlope, ds.RescaleIntercept = slope, 0
    nprng = np.random.default_rng(rng.randrange(1 << 30))
    words = nprng.integers(0, a["top"] + 1, size=(a["frames"], a["rows"], a["cols"])).astype("<u2")
    ds.Rows, ds.Columns, ds.NumberOfFrames = a["rows"], a["cols"], a["frames"]
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 16, 15, 0
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.PixelData = words.tobytes()
    ds.file_meta.TransferSyntaxUID = EXPLICIT
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)


def draw_medcon(rng, a):
    a["study_uid"], a["series_uid"] = uid(rng), uid(rng)
    a["rows"], a["cols"], a["frames"] = max(size(rng), 2), max(size(rng), 2), rng.randint(1, 3)
    a["pixel_spacing"] = [rng.choice(["2", "1.5", "4"])] * 2
    a["thickness"] = rng.choice(["2", "3"])
    a["top"] = rng.choice([255, 4095, 32767])


def case_ecat(rng, d, a):
    """ECAT 7 by medcon from one or two NM files: with quantification (-qs) each matrix holds its file's
    real values under a scale factor of its own."""
    draw_medcon(rng, a)
    a["files"] = rng.randint(1, 2)
    if a["files"] > 1:
        a["frames"] = max(a["frames"], 2)  # medcon stacks files of more than one frame as matrices
    a["slopes"] = [rng.choice(["1", "0.5", "4", "2", "0.3"]) for _ in range(a["files"])]
    a["quantified"] = rng.random() < 0.7
    sources = []
    for k in range(a["files"]):
        sources.append(os.path.join(d, "nm%d.dcm" % k))
        nuclear_medicine(rng, sources[-1], a, a["slopes"][k], k + 1)
    options = (["-qs"] if a["quantified"] else []) + (["-stack4d"] if a["files"] > 1 else [])
    subprocess.run(["medcon", *options, "-f", *sources, "-c", "ecat7", "-o", os.path.join(d, "matrices")],
                   check=True, capture_output=True)
    for s in sources:
        os.remove(s)
    return ["matrices.v"]


def case_interfile(rng, d, a):
    """Interfile by medcon from an NM file."""
    draw_medcon(rng, a)
    source = os.path.join(d, "nm.dcm")
    nuclear_medicine(rng, source, a, "1", 1)
    subprocess.run(["medcon", "-f", source, "-c", "intf", "-o", os.path.join(d, "volume")], check=True,
                   capture_output=True)
    os.remove(source)
    return ["volume.h33"]


WRITERS = {"dicom": case_dicom, "series": case_series, "enhanced": case_enhanced, "tiff": case_tiff,
           "analyze": case_analyze, "minc": case_minc, "ecat": case_ecat, "interfile": case_interfile}


def make(seed, count, out, formats=None):
    formats = formats or FORMATS
    rng = random.Random(seed)
    os.makedirs(out, exist_ok=True)
    cases = []
    for n in range(count):
        fmt = rng.choices(formats, weights=[WEIGHTS[f] for f in formats])[0]
        case_seed = rng.randrange(1 << 31)
        case_rng = random.Random(case_seed)
        d = os.path.join(out, "%04d" % n)
        os.makedirs(d, exist_ok=True)
        a = {"seed": case_seed}
        try:
            names = WRITERS[fmt](case_rng, d, a)
        except Exception:
            print("case %04d (%s) could not be written; drawn: %s" % (n, fmt, json.dumps(a, sort_keys=True)),
                  file=sys.stderr)
            raise
        cases.append({"id": "%04d" % n, "format": fmt, "attrs": a, "open": names})
    with open(os.path.join(out, "cases.json"), "w") as f:
        json.dump(cases, f, indent=1)
    return cases


def main(argv):
    args = [x for x in argv if not x.startswith("--formats")]
    formats = None
    for x in argv:
        if x.startswith("--formats="):
            formats = x.split("=", 1)[1].split(",")
    if len(args) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    make(int(args[0]), int(args[1]), args[2], formats)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
