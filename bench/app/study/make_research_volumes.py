#!/usr/bin/python3
"""Writes one N x N x N 16-bit volume (default 256) in each research format into DIR, for the load
benchmark: AFNI (vol+orig.HEAD/.BRIK), PAR/REC version 4.2 (vol.PAR/.REC), MINC 1 (vol.mnc), VoxBo
(vol.cub), Sun VFF (vol.vff), Interfile (vol.h33/.i33), ECAT 7 (vol.v, by medcon from vol.nii) and
Analyze 7.5 (vol_analyze.hdr/.img, by nibabel).

usage: make_research_volumes.py DIR [N]
"""
import os
import subprocess
import sys

import numpy as np

out = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 256
os.makedirs(out, exist_ok=True)
rng = np.random.default_rng(7)
vol = rng.integers(-2000, 3000, (n, n, n), dtype=np.int16)  # z, y, x
p = lambda name: os.path.join(out, name)

# AFNI
with open(p('vol+orig.HEAD'), 'w') as f:
    for typ, name, vals in [('integer-attribute', 'DATASET_DIMENSIONS', f' {n} {n} {n} 0 0'),
                            ('integer-attribute', 'DATASET_RANK', ' 3 1 0 0 0 0 0 0'),
                            ('integer-attribute', 'BRICK_TYPES', ' 1'),
                            ('string-attribute', 'BYTEORDER_STRING', "'LSB_FIRST~"),
                            ('float-attribute', 'DELTA', ' 1 1 1'),
                            ('float-attribute', 'ORIGIN', ' -128 -128 -128')]:
        f.write(f'\ntype = {typ}\nname = {name}\ncount = {len(vals.split())}\n{vals}\n')
vol.astype('<i2').tofile(p('vol+orig.BRIK'))

# PAR/REC 4.2
cols = '  {sl} 1 1 1 0 2 {idx} 16 100 {n} {n} 0.0 1.0 1.0 1000 2000 0 0 0 0 0 0 1.000 0.000 0 1 0 2 1.000 1.000 ' \
       '30.0 0.0 0.0 0.0 1 90.0 0 0 0 0 0.0 1 1 0 0 0 0 0 1\n'
with open(p('vol.PAR'), 'w') as f:
    f.write('# === DATA DESCRIPTION FILE ===\n#\n# CLINICAL TRYOUT             Research image export tool     V4.2\n#\n')
    f.write(f'.    Max. number of slices/locations    :   {n}\n.    Max. number of dynamics            :   1\n#\n')
    for z in range(n):
        f.write(cols.format(sl=z + 1, idx=z, n=n))
vol.astype('<u2').tofile(p('vol.REC'))

# MINC 1
from nibabel.externals.netcdf import netcdf_file
nc = netcdf_file(p('vol.mnc'), 'w')
for d in ('zspace', 'yspace', 'xspace'):
    nc.createDimension(d, n)
    v = nc.createVariable(d, 'd', ())
    v.step, v.start, v.spacing = 1.0, -128.0, b'regular__'
img = nc.createVariable('image', 'h', ('zspace', 'yspace', 'xspace'))
img.signtype = b'signed__'
img[:] = vol
nc.close()

# VoxBo and Sun VFF (big-endian)
with open(p('vol.cub'), 'wb') as f:
    f.write(f'VB98\nCUB1\nDataType: Integer\nVoxDims(XYZ): {n} {n} {n}\nVoxSizes(XYZ): 1 1 1\n\f\n'.encode())
    f.write(vol.astype('>i2').tobytes())
with open(p('vol.vff'), 'wb') as f:
    f.write(f'ncaa\nrank=3;\ntype=raster;\nformat=slice;\nbits=16;\nsize={n} {n} {n};\naspect=1 1 1;\n\f\n'.encode())
    f.write(vol.astype('>i2').tobytes())

# Interfile
with open(p('vol.h33'), 'w') as f:
    f.write(f'!INTERFILE :=\n!name of data file := vol.i33\n!matrix size [1] := {n}\n!matrix size [2] := {n}\n'
            f'!number of slices := {n}\n!number format := signed integer\n!number of bytes per pixel := 2\n'
            'imagedata byte order := LITTLEENDIAN\n!END OF INTERFILE :=\n')
vol.astype('<i2').tofile(p('vol.i33'))

# ECAT 7 by medcon
import nibabel as nib
nib.save(nib.Nifti1Image(vol.transpose(2, 1, 0), np.eye(4)), p('vol.nii'))
subprocess.run(['medcon', '-n', '-f', 'vol.nii', '-c', 'ecat7', '-o', 'vol'], cwd=out, check=True,
               capture_output=True)

# Analyze 7.5 by nibabel
nib.save(nib.AnalyzeImage(vol.transpose(2, 1, 0), np.eye(4)), p('vol_analyze.img'))
