#!/usr/bin/python3
"""Research-format files whose scales, planes or data files are not what their headers promise.

usage: make_research_damaged.py DIR

Writes into DIR (an independent reader confirms what each file holds where one reads it):
  minc_nan.mnc, minc_inf.mnc  ncgen from CDL text: image-max NaN for slice 1, Infinity for slice 2 (scipy)
  minc_signed_bytes.mnc       ncgen: bytes of signtype "signed__", valid range -128..127 (nibabel: int8)
  minc_max_only.mnc           ncgen: an image-max without an image-min
  minc_cut.mnc                nibabel's minc1_1_scale.mnc without its last 40 bytes: the image whole (scipy
                              on the sample finds its bytes before the cut), image-max and image-min gone
  minc_far_max.mnc            ncgen: image-max's data said to begin 4096 bytes past the file's end
  ecat_inf.v                  ECAT 7 (crafted) whose one matrix has the scale factor inf (nibabel)
  ecat_planes.v               ECAT 7 (crafted): matrix 1 declares 4 planes of 16 x 16 shorts (one block
                              each) in 2 blocks, matrix 2 follows with 2 planes
  afni_inf+orig.HEAD/.BRIK    nibabel's scaled+tlrc with BRICK_FLOAT_FACS "inf"
  par_slope.PAR/.REC          nibabel's phantom_EPI_asc_CLEAR_2_1 whose first image's rescale slope is 1e999
  analyze_inf.hdr/.img        nibabel's Analyze pair with funused1 (the scale factor) set to inf
Pairs whose data file is a folder (the header names it in other letter case, as each format looks it up):
  pair_dir/H.h33 naming h.i33 (folder pair_dir/h.i33), dir_pair+orig.HEAD (folder dir_pair+orig.BRIK),
  dir_pair.PAR (folder dir_pair.REC), dir_pair.hdr (folder dir_pair.IMG); data files whose header is a
  folder: dir_rec.REC (folder dir_rec.PAR) and the Analyze image dir_hdr.img (folder dir_hdr.hdr).
"""
import os
import shutil
import struct
import subprocess
import sys

import numpy as np
import nibabel as nib
from scipy.io import netcdf_file

D = sys.argv[1]
DATA = '/usr/lib/python3/dist-packages/nibabel/tests/data/'


def path(name):
    return os.path.join(D, name)


def ncgen(name, cdl):
    subprocess.run(['ncgen', '-b', '-k', 'classic', '-o', path(name)], input=cdl.encode(), check=True)


def minc_cdl(image_type='short', sign='signed__', valid='-32768., 32767.', values=None, top='100., 200.',
             bottom='0., 0.'):
    values = values or ', '.join(str(v * 100) for v in range(12))
    scales = '' if top is None else ' double image-max(zspace) ;'
    scales += '' if bottom is None else ' double image-min(zspace) ;'
    data = '' if top is None else f' image-max = {top} ;'
    data += '' if bottom is None else f' image-min = {bottom} ;'
    return (f'netcdf m {{ dimensions: zspace = 2 ; yspace = 2 ; xspace = 3 ;\n'
            f'variables: double zspace ; zspace:step = 2. ; zspace:spacing = "regular__" ;\n'
            f' double yspace ; yspace:step = 1. ; yspace:spacing = "regular__" ;\n'
            f' double xspace ; xspace:step = 1. ; xspace:spacing = "regular__" ;\n'
            f' {image_type} image(zspace, yspace, xspace) ; image:signtype = "{sign}" ;\n'
            f' image:valid_range = {valid} ;{scales}\n'
            f'data: image = {values} ;{data} }}\n')


def minc():
    ncgen('minc_nan.mnc', minc_cdl(top='NaN, 200.'))
    ncgen('minc_inf.mnc', minc_cdl(top='100., Infinity'))
    for name, test in (('minc_nan.mnc', lambda m: np.isnan(m[0])), ('minc_inf.mnc', lambda m: np.isinf(m[1]))):
        f = netcdf_file(path(name), 'r', mmap=False)
        assert test(f.variables['image-max'][:]), name
        f.close()
    ncgen('minc_signed_bytes.mnc', minc_cdl('byte', valid='-128., 127.',
                                            values=', '.join(str(v) for v in range(-6, 6))))
    image = nib.load(path('minc_signed_bytes.mnc'))
    f = netcdf_file(path('minc_signed_bytes.mnc'), 'r', mmap=False)
    assert image.get_data_dtype() == np.int8 and f.variables['image'][:].min() == -6
    f.close()
    ncgen('minc_max_only.mnc', minc_cdl(bottom=None))
    # nibabel's sample cut: its image data end before the cut.
    sample = DATA + 'minc1_1_scale.mnc'
    raw = open(sample, 'rb').read()
    f = netcdf_file(sample, 'r', mmap=False)
    pixels = f.variables['image'][:].tobytes()
    f.close()
    at = raw.find(pixels)
    assert at > 0 and at + len(pixels) <= len(raw) - 40
    open(path('minc_cut.mnc'), 'wb').write(raw[:-40])
    # image-max's begin (the last word of its variable entry, which has no attributes) past the end.
    ncgen('minc_far_max.mnc', minc_cdl())
    raw = bytearray(open(path('minc_far_max.mnc'), 'rb').read())
    p = raw.find(b'\0\0\0\x09image-max') + 4 + 12
    rank = struct.unpack('>I', raw[p:p + 4])[0]
    p += 4 + 4 * rank
    assert struct.unpack('>II', raw[p:p + 8]) == (0, 0)  # no attributes
    p += 8 + 8  # type, size
    raw[p:p + 4] = struct.pack('>I', len(raw) + 4096)
    open(path('minc_far_max.mnc'), 'wb').write(bytes(raw))


def ecat_file(name, matrices, size):
    """matrices: (first block, last block, x, y, z, scale factor, plane value); big-endian headers."""
    out = bytearray(size)
    out[0:9] = b'MATRIX72v'
    for at, v in ((50, 7), (352, 4), (354, 1), (356, 1)):
        out[at:at + 2] = struct.pack('>H', v)
    out[144:148] = struct.pack('>f', 1.0)  # calibration factor
    out[512:528] = struct.pack('>iiii', 31 - len(matrices), 2, 0, len(matrices))  # free, next, previous, used
    for k, (first, last, x, y, z, scale, value) in enumerate(matrices):
        at = 512 + 16 * (k + 1)
        out[at:at + 16] = struct.pack('>iiii', 0x01010001 + k, first, last, 1)
        sub = (first - 1) * 512
        for offset, v in ((0, 6), (4, x), (6, y), (8, z)):
            out[sub + offset:sub + offset + 2] = struct.pack('>H', v)
        out[sub + 26:sub + 30] = struct.pack('>f', scale)
        planes = np.full(x * y * z, value, '>i2').tobytes()
        end = min(first * 512 + len(planes), last * 512)
        out[first * 512:end] = planes[:end - first * 512]
    open(path(name), 'wb').write(bytes(out))


def ecat():
    ecat_file('ecat_inf.v', [(3, 4, 6, 5, 2, float('inf'), 7)], 2048)
    sub = nib.ecat.load(path('ecat_inf.v')).get_subheaders().subheaders[0]
    assert np.isinf(sub['scale_factor'])
    ecat_file('ecat_planes.v', [(3, 5, 16, 16, 4, 1.0, 111), (6, 8, 16, 16, 2, 1.0, 222)], 8 * 512)


def afni():
    text = open(DATA + 'scaled+tlrc.HEAD').read()
    factor = '3.883363e-08'
    assert text.count(factor) == 1
    open(path('afni_inf+orig.HEAD'), 'w').write(text.replace(factor, 'inf'))
    shutil.copy(DATA + 'scaled+tlrc.BRIK', path('afni_inf+orig.BRIK'))


def par():
    lines = open(DATA + 'phantom_EPI_asc_CLEAR_2_1.PAR').read().split('\n')
    first = next(i for i, l in enumerate(lines) if l.strip() and l.lstrip()[0].isdigit())
    words = lines[first].split()
    assert words[:3] == ['1', '1', '1'] and words[12] == '1.29035'  # slice 1, echo 1, dynamic 1: its slope
    words[12] = '1e999'
    lines[first] = ' ' + ' '.join(words)
    open(path('par_slope.PAR'), 'w').write('\n'.join(lines))
    shutil.copy(DATA + 'phantom_EPI_asc_CLEAR_2_1.REC', path('par_slope.REC'))


def analyze():
    a = (np.arange(4 * 3 * 2).reshape(4, 3, 2) * 5).astype(np.int16)
    nib.save(nib.AnalyzeImage(a, np.eye(4)), path('analyze_inf.img'))
    raw = bytearray(open(path('analyze_inf.hdr'), 'rb').read())
    raw[112:116] = struct.pack('<f', float('inf'))
    open(path('analyze_inf.hdr'), 'wb').write(bytes(raw))
    header = nib.spm99analyze.Spm99AnalyzeHeader.from_fileobj(open(path('analyze_inf.hdr'), 'rb'))
    assert np.isinf(header['scl_slope'])


def folder_pairs():
    os.makedirs(path('pair_dir/h.i33'))
    with open(path('pair_dir/H.h33'), 'w') as f:
        f.write('!INTERFILE :=\n!name of data file := h.i33\n!matrix size [1] := 4\n!matrix size [2] := 3\n'
                '!number of slices := 2\n!number format := unsigned integer\n!number of bytes per pixel := 2\n'
                '!END OF INTERFILE :=\n')
    shutil.copy(DATA + 'scaled+tlrc.HEAD', path('dir_pair+orig.HEAD'))
    os.makedirs(path('dir_pair+orig.BRIK'))
    shutil.copy(DATA + 'phantom_EPI_asc_CLEAR_2_1.PAR', path('dir_pair.PAR'))
    os.makedirs(path('dir_pair.REC'))
    nib.save(nib.AnalyzeImage(np.zeros((4, 3, 2), np.int16), np.eye(4)), path('dir_pair.img'))
    os.remove(path('dir_pair.img'))
    os.makedirs(path('dir_pair.IMG'))
    shutil.copy(DATA + 'phantom_EPI_asc_CLEAR_2_1.REC', path('dir_rec.REC'))
    os.makedirs(path('dir_rec.PAR'))
    nib.save(nib.AnalyzeImage(np.zeros((4, 3, 2), np.int16), np.eye(4)), path('dir_hdr.img'))
    os.remove(path('dir_hdr.hdr'))
    os.makedirs(path('dir_hdr.hdr'))


minc()
ecat()
afni()
par()
analyze()
folder_pairs()
