#!/usr/bin/python3
# Oracle for the header reader tests: reads each DICOM file given with pydicom and prints what the
# header record should hold, with the reader's own rules applied (thickness rule, window rounding,
# photometric kinds, frame table of every non-empty fragment). One line per value:
#   file|key|value
import math
import sys

import pydicom
from pydicom import encaps
from pydicom.filebase import DicomFileLike

JPEG_LOSSLESS = {"1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70"}


def out(f, key, value):
    print(f"{f}|{key}|{value}")


def num(v):
    return repr(float(v))


def half_even(x):
    return int(round(float(x)))  # Python rounds halves to even


def photometric_kind(text):
    t = "".join(ch for ch in text if ch.isalnum())
    if t == "MONOCHROME1":
        return 1
    if t == "MONOCHROME2":
        return 2
    if t.startswith("Y"):
        return 4
    return 3


def main(files):
    for f in files:
        lines = []
        try:
            one(f, lines)
        except Exception:  # a file that the oracle itself cannot take apart
            lines = [(f, "verdict", "unreadable")]
        for line in lines:
            out(*line)


def one(f, lines):
    def out(*line):
        lines.append(line)

    if True:
        try:
            with open(f, "rb") as raw:
                ds = pydicom.dcmread(raw, stop_before_pixels=True, force=True)
                pixel_tag_at = raw.tell()
                size = raw.seek(0, 2)
        except Exception as e:  # not readable by the oracle
            out(f, "verdict", "unreadable")
            return
        full = pydicom.dcmread(f, force=True)
        if "PixelData" not in full:
            out(f, "verdict", "refused")
            return
        ts = str(ds.file_meta.get("TransferSyntaxUID", "")) if hasattr(ds, "file_meta") else ""
        if ts == "1.2.840.10008.1.2.1.99":
            out(f, "verdict", "refused")
            return
        bits = int(ds.get("BitsAllocated", 16))
        if bits not in (8, 12, 16, 24):
            out(f, "verdict", "unsupported")
            out(f, "bits", bits)
            return
        if "Columns" not in ds or "Rows" not in ds:
            header = 8 if ds.is_implicit_VR else 12
            out(f, "verdict", "nogeometry")
            out(f, "Data_Offset", pixel_tag_at + header)
            return
        # Layouts the study cannot show: refused after the parse, naming the layout.
        layout_samples = 3 if bits == 24 else int(ds.get("SamplesPerPixel", 1))
        layout_bits = 8 if bits == 24 else bits
        if layout_samples not in (1, 3, 4) or (layout_samples > 1 and layout_bits != 8):
            out(f, "verdict", "layout")
            out(f, "Samples_Per_Pixel", layout_samples)
            out(f, "Bits_Allocated", layout_bits)
            return
        # Layouts the study would show wrongly: refused by name.
        photometric = str(ds.get("PhotometricInterpretation", "")).strip()
        decoded = not (ts == "1.2.840.10008.1.2.5" or (ts.startswith("1.2.840.10008.1.2.4.") and ts not in JPEG_LOSSLESS))
        if layout_samples == 1 and layout_bits == 8 and int(ds.get("PixelRepresentation", 0)) == 1:
            out(f, "verdict", "named")
            out(f, "refusal", "DICOM image with signed 8-bit samples (Pixel Representation 1): this software reads "
                "8-bit samples as unsigned values only.")
            return
        if decoded and photometric.startswith("Y") and photometric != "YBR_FULL":
            out(f, "verdict", "named")
            out(f, "refusal", "DICOM colour image of photometric interpretation " + photometric +
                ": this software converts YBR_FULL colour to RGB, no other YBR form.")
            return
        out(f, "verdict", "ok")
        out(f, "Dimension_X", int(ds.Columns))
        out(f, "Dimension_Y", int(ds.Rows))
        frames = int(ds.get("NumberOfFrames", 1) or 1)
        out(f, "Dimension_Z", max(frames, 1))
        out(f, "Bits_Allocated", 8 if bits == 24 else bits)
        if "BitsStored" in ds:
            out(f, "Bits_Stored", int(ds.BitsStored))
        samples = int(ds.get("SamplesPerPixel", 1))
        out(f, "Samples_Per_Pixel", 3 if bits == 24 else samples)
        out(f, "Signed_Pixels", int(ds.get("PixelRepresentation", 0)))
        out(f, "Planar_Configuration", int(ds.get("PlanarConfiguration", 0)))
        if "PhotometricInterpretation" in ds:
            out(f, "Photometric", photometric_kind(str(ds.PhotometricInterpretation)))
        # Spacing: rows then columns; slice thickness, replaced by a larger spacing between slices.
        if "PixelSpacing" in ds and ds.PixelSpacing:
            ps = list(ds.PixelSpacing) if ds["PixelSpacing"].VM > 1 else [ds.PixelSpacing] * 2
            out(f, "Voxel_Size_Y", num(ps[0]))
            out(f, "Voxel_Size_X", num(ps[1]))
        z = -1.0
        if "SliceThickness" in ds and ds.SliceThickness not in (None, ""):
            z = float(ds.SliceThickness)
        if "SpacingBetweenSlices" in ds and ds.SpacingBetweenSlices not in (None, ""):
            s = float(ds.SpacingBetweenSlices)
            if s > z or z == 1.0:
                z = s
        out(f, "Voxel_Size_Z", num(z))
        if "ImagePositionPatient" in ds and ds.ImagePositionPatient:
            out(f, "Position", " ".join(num(v) for v in ds.ImagePositionPatient))
        if "ImageOrientationPatient" in ds and ds.ImageOrientationPatient:
            out(f, "Orientation", " ".join(num(v) for v in ds.ImageOrientationPatient))
        for key, name in (("WindowCenter", "Window_Center"), ("WindowWidth", "Window_Width")):
            values = [-1] * 10
            if key in ds and ds[key].value not in (None, ""):
                v = ds[key].value
                v = list(v) if ds[key].VM > 1 else [v]
                for i, x in enumerate(v[:6]):
                    values[i] = half_even(x)
            out(f, name, " ".join(str(x) for x in values))
        if "RescaleIntercept" in ds:
            out(f, "Rescale_Intercept", num(ds.RescaleIntercept))
        if "RescaleSlope" in ds:
            slope = float(ds.RescaleSlope)
            out(f, "Rescale_Slope", num(1.0 if slope < 0.0001 else slope))
        for key, name in (("StudyInstanceUID", "Study_Instance_UID"), ("SeriesInstanceUID", "Series_Instance_UID"),
                          ("PatientName", "Patient_Name"), ("PatientID", "Patient_ID"),
                          ("StudyDate", "Study_Date"), ("StudyDescription", "Study_Description")):
            if key in ds:
                out(f, name, str(ds[key].value).strip())
        for key, name in (("SeriesNumber", "Series_Number"), ("AcquisitionNumber", "Acquisition_Number"),
                          ("InstanceNumber", "Image_Number")):
            if key in ds and ds[key].value not in (None, ""):
                out(f, name, int(ds[key].value))
        big = ts == "1.2.840.10008.1.2.2" or (not ts and not ds.is_little_endian)
        out(f, "Little_Endian", 0 if big else 1)
        lossless = ts in JPEG_LOSSLESS
        lossy = ts.startswith("1.2.840.10008.1.2.4.") and not lossless
        rle = ts == "1.2.840.10008.1.2.5"
        out(f, "JPEG_Lossless", int(lossless))
        out(f, "JPEG_Lossy", int(lossy))
        out(f, "RLE_Compressed", int(rle))
        header = 8 if ds.is_implicit_VR else 12
        value_at = pixel_tag_at + header
        if not (lossless or lossy or rle):
            out(f, "Data_Offset", value_at)
            out(f, "frames", "")
            return
        # Encapsulated: walk the items after the offset table with pydicom.
        with open(f, "rb") as raw:
            raw.seek(value_at)
            fp = DicomFileLike(raw)
            fp.is_little_endian = True
            encaps.get_frame_offsets(fp)
            fragments = []
            gen = encaps.generate_pixel_data_fragment(fp)
            while True:
                item_at = fp.tell()
                try:
                    data = next(gen)
                except StopIteration:
                    break
                fragments.append((item_at + 8, len(data)))
            end = fp.tell()
            raw.seek(end)
            if raw.read(4) == b"\xfe\xff\xdd\xe0":
                end += 8  # the sequence delimiter
        end_at = end
        for at, length in fragments:
            if at + length >= size:
                end_at = at + length
                break
        out(f, "Data_Offset", end_at)
        qualifying = [(a, l) for a, l in fragments if l > 0 and a + l <= size]
        table = []
        if qualifying:
            table = [(-1, 0)] * max(frames, 1)
            for k, fr in enumerate(qualifying[: len(table)]):
                table[k] = fr
        out(f, "frames", " ".join(f"{a},{l}" for a, l in table))
        big_ones = [l for a, l in fragments if l > 1024]
        out(f, "Fragment_Length", max(big_ones) if big_ones else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
