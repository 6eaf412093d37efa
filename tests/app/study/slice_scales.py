#!/usr/bin/python3
"""Files whose slices, frames or matrices carry scales of their own, and their real values.

usage: slice_scales.py DIR

Writes into DIR, each with the real values an independent reader gives (NAME.real: float64, x fastest,
then y, then slice) and one JSON line per file on stdout (name, dimensions [x, y, z]):
  minc_bands.mnc     MINC 1 by ncgen from CDL text: one object of real value 500 stored as 16384, 8192,
                     4096, 2048 in four slices whose image-max doubles (nibabel's get_fdata)
  minc_lossy.mnc     the same with image-max 500, 700, 900, 1100: no whole factor between the slices
  enhanced.dcm       pydicom: an Enhanced MR image of 5 frames whose Pixel Value Transformation gives
                     slopes 1, 2, 4, 8, 16 on stored values 1000 / slope (the rule of the standard on the
                     file's own per-frame elements, read back by pydicom)
  enhanced_defined.dcm  the same by dcmconv: sequences and items of defined length
  negative.dcm       pydicom: Rescale Slope -1, Intercept 1000, window 200/400 (pydicom's
                     apply_modality_lut)
  matrices.v         ECAT 7 by medcon -qs -stack4d from two NM files written by pydicom, rescale 0.5 and
                     4.0: matrices of scale factors that no whole factor joins (nibabel's ECAT reader,
                     matrix after matrix)
  matrices_whole.v   the same files by medcon -stack4d without quantification, the second matrix's
                     scale factor then set to 2 (nibabel)
  matrices_shared.v  the same with both matrices' scale factors set to 2 (nibabel)
  tiny, minc1_4d     real values only, of nibabel's samples tiny.mnc and minc1_4d.mnc (its first volume)
"""
import json
import os
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.pixel_data_handlers.util import apply_modality_lut
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

OUT = sys.argv[1]


def path(name):
    return os.path.join(OUT, name)


def report(name, real):
    """real: array of (slice, row, column)."""
    np.ascontiguousarray(real, dtype='<f8').tofile(path(name + '.real'))
    print(json.dumps({'name': name, 'dimensions': [int(real.shape[2]), int(real.shape[1]), int(real.shape[0])]}))


def minc(name, image_max):
    # Slice z stores the object's real values v as v / image_max[z] x 16384 (valid range 0 .. 16384).
    real = np.array([[500, 250, 0], [125, 62.5, 31.25]])
    rows = []
    for top in image_max:
        rows.append(np.round(real / top * 16384).astype(int))
    stored = np.stack(rows)
    cdl = f"""netcdf {name} {{
dimensions:
\tzspace = {len(image_max)} ;
\tyspace = 2 ;
\txspace = 3 ;
variables:
\tdouble zspace ;
\t\tzspace:step = 2. ;
\t\tzspace:start = 0. ;
\t\tzspace:spacing = "regular__" ;
\tdouble yspace ;
\t\tyspace:step = 1. ;
\t\tyspace:start = 0. ;
\t\tyspace:spacing = "regular__" ;
\tdouble xspace ;
\t\txspace:step = 1. ;
\t\txspace:start = 0. ;
\t\txspace:spacing = "regular__" ;
\tshort image(zspace, yspace, xspace) ;
\t\timage:signtype = "signed__" ;
\t\timage:valid_range = 0., 16384. ;
\tdouble image-max(zspace) ;
\tdouble image-min(zspace) ;
data:
 image = {', '.join(str(v) for v in stored.ravel())} ;
 image-max = {', '.join(repr(float(v)) for v in image_max)} ;
 image-min = {', '.join('0.' for _ in image_max)} ;
}}
"""
    with open(path(name + '.cdl'), 'w') as f:
        f.write(cdl)
    subprocess.run(['ncgen', '-b', '-k', 'classic', '-o', path(name + '.mnc'), path(name + '.cdl')], check=True)
    import nibabel as nib
    report(name, np.asarray(nib.load(path(name + '.mnc')).get_fdata()))


def dataset(modality, sop_class):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = modality
    ds.PatientName = 'Scale^Test'
    ds.PatientID = 'S1'
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 16, 15, 0
    ds.is_little_endian, ds.is_implicit_VR = True, False
    return ds


def undefined_lengths(elem):
    elem.is_undefined_length = True
    for item in elem.value:
        item.is_undefined_length_sequence_item = True
        for inner in item:
            if inner.VR == 'SQ':
                undefined_lengths(inner)


def enhanced():
    slopes = [1, 2, 4, 8, 16]
    ds = dataset('MR', '1.2.840.10008.5.1.4.1.1.4.1')
    ds.Rows, ds.Columns, ds.NumberOfFrames = 3, 4, len(slopes)
    # Real values: 1000 on the left half, 0 .. 160 in steps of 16 on the right.
    real = np.zeros((len(slopes), 3, 4))
    real[:, :, :2] = 1000
    real[:, :, 2:] = (np.arange(6).reshape(3, 2) * 32)[None]
    stored = np.stack([real[k] / s for k, s in enumerate(slopes)]).astype('<u2')
    shared = Dataset()
    measures = Dataset()
    measures.PixelSpacing = [0.5, 0.5]
    measures.SliceThickness = 2
    shared.PixelMeasuresSequence = Sequence([measures])
    orientation = Dataset()
    orientation.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    shared.PlaneOrientationSequence = Sequence([orientation])
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    frames = []
    for k, s in enumerate(slopes):
        item = Dataset()
        position = Dataset()
        position.ImagePositionPatient = [0, 0, 2 * k]
        item.PlanePositionSequence = Sequence([position])
        transform = Dataset()
        transform.RescaleSlope = s
        transform.RescaleIntercept = 0
        transform.RescaleType = 'US'
        item.PixelValueTransformationSequence = Sequence([transform])
        frames.append(item)
    ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
    for key in ('SharedFunctionalGroupsSequence', 'PerFrameFunctionalGroupsSequence'):
        undefined_lengths(ds[key])
    ds.PixelData = stored.tobytes()
    ds.save_as(path('enhanced.dcm'), write_like_original=False)
    # The same data set with sequences and items of defined length, as dcmconv writes them by default.
    subprocess.run(['dcmconv', path('enhanced.dcm'), path('enhanced_defined.dcm')], check=True)
    for name in ('enhanced', 'enhanced_defined'):
        back = pydicom.dcmread(path(name + '.dcm'))
        assert back['PerFrameFunctionalGroupsSequence'].is_undefined_length == (name == 'enhanced')
        pixels = back.pixel_array.astype(float)
        out = np.stack([pixels[k] * float(g.PixelValueTransformationSequence[0].RescaleSlope) +
                        float(g.PixelValueTransformationSequence[0].RescaleIntercept)
                        for k, g in enumerate(back.PerFrameFunctionalGroupsSequence)])
        report(name, out)


def negative():
    ds = dataset('CT', '1.2.840.10008.5.1.4.1.1.2')
    ds.Rows, ds.Columns = 4, 5
    ds.ImagePositionPatient = [0, 0, 0]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.PixelSpacing = [1, 1]
    ds.RescaleSlope, ds.RescaleIntercept = -1, 1000
    ds.WindowCenter, ds.WindowWidth = 200, 400
    stored = (np.arange(20).reshape(4, 5) * 50).astype('<u2')  # 0 .. 950: real values 1000 .. 50
    ds.PixelData = stored.tobytes()
    ds.save_as(path('negative.dcm'), write_like_original=False)
    back = pydicom.dcmread(path('negative.dcm'))
    report('negative', apply_modality_lut(back.pixel_array, back)[None].astype(float))


def ecat():
    for k, (slope, name) in enumerate(((0.5, 'nm_a.dcm'), (4.0, 'nm_b.dcm'))):
        ds = dataset('NM', '1.2.840.10008.5.1.4.1.1.20')
        ds.Rows, ds.Columns, ds.NumberOfFrames = 4, 4, 2
        ds.PixelSpacing = [2, 2]
        ds.SliceThickness = 2
        ds.SeriesInstanceUID = '1.2.3.55.7'
        ds.AcquisitionNumber = 1
        ds.InstanceNumber = k + 1
        ds.RescaleSlope, ds.RescaleIntercept = slope, 0
        ds.PixelData = (np.arange(32).reshape(2, 4, 4) * 37 + 1).astype('<u2').tobytes()
        ds.save_as(path(name), write_like_original=False)
    # With quantification medcon writes each file's real values in a matrix of its own scale factor;
    # without it, the stored values under factors of 1, of which the second is then set to 2.
    for name, options in (('matrices', ['-qs']), ('matrices_whole', [])):
        subprocess.run(['medcon', *options, '-stack4d', '-f', path('nm_a.dcm'), path('nm_b.dcm'), '-c', 'ecat7',
                        '-o', path(name)], check=True, capture_output=True)
    import struct
    import nibabel as nib
    import shutil
    shutil.copy(path('matrices_whole.v'), path('matrices_shared.v'))
    mlist = nib.ecat.load(path('matrices_whole.v')).get_mlist()
    for name, blocks in (('matrices_whole', [mlist[1][1]]), ('matrices_shared', [mlist[0][1], mlist[1][1]])):
        with open(path(name + '.v'), 'r+b') as f:
            for block in blocks:
                f.seek((int(block) - 1) * 512 + 26)
                f.write(struct.pack('>f', 2.0))
    for name in ('matrices', 'matrices_whole', 'matrices_shared'):
        sub = nib.ecat.load(path(name + '.v')).get_subheaders()
        frames = []
        for m in range(len(sub.subheaders)):
            data = sub.data_from_fileobj(m)[:, ::-1, ::-1]  # y and z as the file orders them
            frames.append(data.transpose(2, 1, 0))
        report(name, np.concatenate(frames))


def nibabel_samples():
    import nibabel as nib
    data = '/usr/lib/python3/dist-packages/nibabel/tests/data/'
    report('tiny', np.asarray(nib.load(data + 'tiny.mnc').get_fdata()))
    report('minc1_4d', np.asarray(nib.load(data + 'minc1_4d.mnc').get_fdata())[0])


minc('minc_bands', [500.0, 1000.0, 2000.0, 4000.0])
minc('minc_lossy', [500.0, 700.0, 900.0, 1100.0])
enhanced()
negative()
ecat()
nibabel_samples()
