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
  frame_items.dcm    pydicom: an Enhanced CT image of 4 frames whose per-frame items give slopes 1, none
                     (its plane position only), 3 and 4 in their Pixel Value Transformation
  frame_shared.dcm   the same whose shared groups give 2 / -5 and only item 3 a transformation of its own
  frame_direct.dcm   the same whose item 2 holds Rescale Slope and Intercept directly, item 3 nothing
  frame_top.dcm      the same whose every item gives a transformation and the data set a rescale of its own
                     (real values of these three: pydicom's apply_modality_lut on each frame with the
                     frame item's own scale, else the shared one, else none)
  frame_implicit.dcm pydicom, implicit VR little endian: an Enhanced MR image of 4 signed frames whose
                     shared groups give Pixel Measures (0.4069 mm) and a Pixel Value Transformation
                     (0.5 / 10), every sequence and item of defined length; frame_explicit.dcm is its
                     dcmconv +te copy, frame_implicit_back.dcm that copy's dcmconv +ti copy (their
                     spacings as pydicom reads them in NAME.geom: x y z)
  damaged_*.dcm      frame_items.dcm with a sequence length made to lie: the Per-frame Functional Groups
                     Sequence of length 4 (damaged_short), 64 bytes too long (damaged_long), past the end
                     of the file (damaged_past_file); item 1's Pixel Value Transformation Sequence 8 bytes
                     past its item (damaged_nested); NAME.length holds the length the file then declares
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
import struct
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.pixel_data_handlers.util import apply_modality_lut
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, ImplicitVRLittleEndian, generate_uid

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


def transformation(slope, intercept):
    t = Dataset()
    t.RescaleSlope, t.RescaleIntercept, t.RescaleType = slope, intercept, 'HU'
    return Sequence([t])


def frame_scale(item, shared):
    """The scale of one frame as the standard gives it: the item's own, else the shared groups', else none."""
    for source in (item, shared):
        if source is None:
            continue
        if 'PixelValueTransformationSequence' in source:
            return source.PixelValueTransformationSequence[0]
        if 'RescaleSlope' in source:
            return source
    return None


def per_frame_real(name):
    back = pydicom.dcmread(path(name + '.dcm'))
    shared = back.SharedFunctionalGroupsSequence[0] if 'SharedFunctionalGroupsSequence' in back else None
    frames = []
    for pixels, item in zip(back.pixel_array, back.PerFrameFunctionalGroupsSequence):
        scale = Dataset()
        given = frame_scale(item, shared)
        if given is not None:
            scale.RescaleSlope, scale.RescaleIntercept = given.RescaleSlope, given.RescaleIntercept
        frames.append(apply_modality_lut(pixels, scale).astype(float))
    report(name, np.stack(frames))
    return back


def frame_items():
    # Frame k stores 100 + k + its pixel index.
    stored = (100 + np.arange(4)[:, None, None] + np.arange(16).reshape(4, 4)[None]).astype('<u2')

    def write(name, scales, shared=None, direct=(), top=None):
        ds = dataset('CT', '1.2.840.10008.5.1.4.1.1.2.1')
        if top:
            ds.RescaleSlope, ds.RescaleIntercept = top
        ds.Rows, ds.Columns, ds.NumberOfFrames = 4, 4, 4
        common = Dataset()
        measures = Dataset()
        measures.PixelSpacing = [1, 1]
        measures.SliceThickness = 1
        common.PixelMeasuresSequence = Sequence([measures])
        orientation = Dataset()
        orientation.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        common.PlaneOrientationSequence = Sequence([orientation])
        if shared:
            common.PixelValueTransformationSequence = transformation(*shared)
        ds.SharedFunctionalGroupsSequence = Sequence([common])
        frames = []
        for k, scale in enumerate(scales):
            item = Dataset()
            position = Dataset()
            position.ImagePositionPatient = [0, 0, k]
            item.PlanePositionSequence = Sequence([position])
            if scale and k in direct:
                item.RescaleSlope, item.RescaleIntercept = scale
            elif scale:
                item.PixelValueTransformationSequence = transformation(*scale)
            frames.append(item)
        ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
        ds.PixelData = stored.tobytes()
        ds.save_as(path(name + '.dcm'), write_like_original=False)
        per_frame_real(name)

    write('frame_items', [(1, 0), None, (3, 0), (4, 0)])
    write('frame_shared', [None, None, (4, -5), None], shared=(2, -5))
    write('frame_direct', [(3, 0), (2, 0), None, (1, 0)], direct=(1,))
    write('frame_top', [(2, 0), (1, 0), (2, 0), (4, 0)], top=(7, 3))
    damaged()


def patch_length(source, name, header, change):
    """Copies SOURCE to NAME with the 32-bit length after the first `header` changed by change(length)."""
    data = bytearray(open(path(source + '.dcm'), 'rb').read())
    at = data.index(header) + len(header)
    (length,) = struct.unpack_from('<I', data, at)
    length = change(length, len(data) - at - 4)
    struct.pack_into('<I', data, at, length)
    open(path(name + '.dcm'), 'wb').write(bytes(data))
    with open(path(name + '.length'), 'w') as f:
        f.write('%d\n' % length)


def damaged():
    per_frame = b'\x00\x52\x30\x92SQ\x00\x00'
    transform = b'\x28\x00\x45\x91SQ\x00\x00'  # item 1's: the shared groups of frame_items give none
    patch_length('frame_items', 'damaged_short', per_frame, lambda n, rest: 4)
    patch_length('frame_items', 'damaged_long', per_frame, lambda n, rest: n + 64)
    patch_length('frame_items', 'damaged_past_file', per_frame, lambda n, rest: rest + 100)
    patch_length('frame_items', 'damaged_nested', transform, lambda n, rest: n + 8)


def frame_implicit():
    ds = dataset('MR', '1.2.840.10008.5.1.4.1.1.4.1')
    ds.file_meta.TransferSyntaxUID = ImplicitVRLittleEndian
    ds.is_implicit_VR = True
    ds.Rows, ds.Columns, ds.NumberOfFrames = 3, 5, 4
    ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 15, 1
    common = Dataset()
    measures = Dataset()
    measures.PixelSpacing = [0.4069, 0.4069]
    measures.SliceThickness = 3.132
    common.PixelMeasuresSequence = Sequence([measures])
    orientation = Dataset()
    orientation.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    common.PlaneOrientationSequence = Sequence([orientation])
    common.PixelValueTransformationSequence = transformation(0.5, 10)
    ds.SharedFunctionalGroupsSequence = Sequence([common])
    frames = []
    for k in range(4):
        item = Dataset()
        position = Dataset()
        position.ImagePositionPatient = [0, 0, 3.132 * k]
        item.PlanePositionSequence = Sequence([position])
        frames.append(item)
    ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
    stored = (np.arange(60).reshape(4, 3, 5) * 37 - 900).astype('<i2')
    ds.PixelData = stored.tobytes()
    ds.save_as(path('frame_implicit.dcm'), write_like_original=False)
    subprocess.run(['dcmconv', '+te', path('frame_implicit.dcm'), path('frame_explicit.dcm')], check=True)
    subprocess.run(['dcmconv', '+ti', path('frame_explicit.dcm'), path('frame_implicit_back.dcm')], check=True)
    for name, implicit in (('frame_implicit', True), ('frame_explicit', False), ('frame_implicit_back', True)):
        back = per_frame_real(name)
        assert back.is_implicit_VR == implicit, name
        assert not back.SharedFunctionalGroupsSequence.is_undefined_length, name
        row, column = back.SharedFunctionalGroupsSequence[0].PixelMeasuresSequence[0].PixelSpacing
        z = [float(g.PlanePositionSequence[0].ImagePositionPatient[2]) for g in back.PerFrameFunctionalGroupsSequence]
        with open(path(name + '.geom'), 'w') as f:
            f.write('%r %r %r\n' % (float(column), float(row), z[1] - z[0]))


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
frame_items()
frame_implicit()
negative()
ecat()
nibabel_samples()
