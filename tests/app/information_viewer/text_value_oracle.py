#!/usr/bin/python3
"""The text and number elements of pydicom's and nibabel's DICOM sample files, read with pydicom.

usage: text_value_oracle.py SCRATCH_DIR
nibabel's gzipped samples are unpacked into SCRATCH_DIR. For every top-level element (file meta group
included) whose value representation, as pydicom reads it, holds characters, one line:
    FILE|GGGG,EEEE|VR|HEX
HEX being the value's bytes as stored; for every one that holds binary numbers (FL, FD, SS, US, SL, UL)
or tags (AT), one line of the same form, HEX being the bytes of pydicom's text of the value: the values
separated by a backslash, reals as Python's repr() writes them, tags as "(GGGG, EEEE)". A number element
whose bytes pydicom cannot take apart (a length that is no multiple of the value size) is left out.
An element whose tag occurs earlier inside a sequence is left out
(the information viewer keeps the first occurrence), and so are the elements from the pixel data on,
the private elements of implicit-VR data other than their creators (their VR comes from a vendor's
dictionary, which the viewer does not have) and files whose data set is deflated (the viewer does not
inflate them).
"""
import glob
import gzip
import os
import sys

import pydicom
from pydicom.multival import MultiValue
from pydicom.sequence import Sequence
from pydicom.tag import BaseTag

NUMBER_VRS = {"FL", "FD", "SS", "US", "SL", "UL", "AT"}
TEXT_VRS = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT", "PN", "SH", "ST", "TM", "UI", "UT", "UC", "UR"}
PIXEL_DATA = 0x7FE00010
DEFLATED = "1.2.840.10008.1.2.1.99"


def sample_files(scratch):
    files = sorted(glob.glob("/usr/lib/python3/dist-packages/pydicom/data/test_files/*.dcm"))
    nibabel = ["/usr/lib/python3/dist-packages/nibabel/tests/data",
               "/usr/lib/python3/dist-packages/nibabel/nicom/tests/data"]
    for folder in nibabel:
        files += sorted(glob.glob(folder + "/*.dcm"))
        for packed in sorted(glob.glob(folder + "/*.dcm.gz")):
            out = os.path.join(scratch, os.path.basename(packed)[:-3])
            with gzip.open(packed, "rb") as src, open(out, "wb") as dst:
                dst.write(src.read())
            files.append(out)
    return files


def nested_tags(element, into):
    if isinstance(element.value, Sequence):
        for item in element.value:
            for inner in item:
                into.add(int(inner.tag))
                nested_tags(inner, into)


def number_text(value):
    """pydicom's value as the information viewer shows it."""
    if value is None or value == "":
        return ""
    values = list(value) if isinstance(value, (list, MultiValue)) else [value]
    texts = []
    for v in values:
        if isinstance(v, BaseTag):
            texts.append("(%04X, %04X)" % (v.group, v.element))
        elif isinstance(v, float):
            texts.append(repr(v))
        else:
            texts.append(str(int(v)))
    return "\\".join(texts)


def one(path):
    try:
        ds = pydicom.dcmread(path, force=True, stop_before_pixels=True)
    except Exception:
        return []
    if str(getattr(ds, "file_meta", {}).get("TransferSyntaxUID", "")) == DEFLATED:
        return []
    lines = []
    seen_nested = set()
    groups = [ds.file_meta] if hasattr(ds, "file_meta") else []
    groups.append(ds)
    for group in groups:
        for tag in list(group.keys()):
            if int(tag) >= PIXEL_DATA:
                break
            raw = group.get_item(tag)
            data = raw.value if isinstance(raw.value, bytes) else None
            try:
                element = group[tag]  # the value representation resolved as pydicom reads it
            except Exception:  # bytes pydicom cannot take apart as its VR says
                continue
            vr = str(getattr(element.VR, "value", element.VR))
            creator = 0x0010 <= tag.element <= 0x00FF
            private_without_vr = tag.group % 2 == 1 and group.is_implicit_VR and not creator
            shown = int(tag) not in seen_nested and data is not None and not private_without_vr
            if shown and vr in TEXT_VRS:
                lines.append("%s|%04X,%04X|%s|%s" % (path, tag.group, tag.element, vr, data.hex()))
            elif shown and vr in NUMBER_VRS:
                text = number_text(element.value).encode("ascii")
                lines.append("%s|%04X,%04X|%s|%s" % (path, tag.group, tag.element, vr, text.hex()))
            nested_tags(element, seen_nested)
    return lines


def main(scratch):
    files = sample_files(scratch)
    for path in files:
        for line in one(path):
            print(line)
    print("files|%d" % len(files))


if __name__ == "__main__":
    main(sys.argv[1])
