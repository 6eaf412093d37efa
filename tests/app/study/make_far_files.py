#!/usr/bin/python3
"""Sparse files whose image data lie past 2 GB (a MINC image past 4 GiB too), for the study's far-offset tests.

usage: make_far_files.py DIR
Each case NAME is a file (or header and data file) written sparse: only the header and the image data at
its true offset hold bytes, so the disk use stays a few megabytes. NAME.expected holds the voxels in the
study's layout (x fastest, 16-bit samples little-endian) as the format's layout places them; where an
independent reader takes the file (scipy's netCDF reader for MINC) the expected voxels are its values.
"""
import os
import re
import subprocess
import sys

import numpy as np

FAR = 3_000_000_000


def pattern(x, y, z, seed):
    a = np.zeros((z, y, x), dtype=np.int16)
    for k in range(z):
        a[k] = (np.arange(x * y).reshape(y, x) * 3 + 1000 * (k + 1) + seed) % 30000
    return a


def sparse(path, size, pieces):
    with open(path, 'wb') as f:
        f.truncate(size)
        for at, data in pieces:
            f.seek(at)
            f.write(data)


def minc(d, name='far', far=FAR):
    """ncgen's MINC 1 in the 64-bit offset layout, its image variable moved to `far`. Past 4 GiB a decoy lies
    where the offset's low 32 bits point."""
    cdl = """netcdf far { dimensions: zspace = 3 ; yspace = 4 ; xspace = 5 ;
variables: short image(zspace, yspace, xspace) ; image:signtype = "signed__" ;
data: image = %s ; }""" % ", ".join(["7"] * 60)
    small = d + '/far_small.mnc'
    subprocess.run(['ncgen', '-b', '-k', '64-bit-offset', '-o', small], input=cdl.encode(), check=True)
    raw = bytearray(open(small, 'rb').read())
    os.remove(small)
    begin = len(raw) - 120  # the image is the file's last (and only) data
    at = raw.find(begin.to_bytes(8, 'big'))
    assert at > 0 and raw[begin:] == np.full(60, 7, '>i2').tobytes()
    raw[at:at + 8] = far.to_bytes(8, 'big')
    data = pattern(5, 4, 3, 11)
    pieces = [(0, bytes(raw)), (far, data.astype('>i2').tobytes())]
    if far >= 2**32:
        assert far % 2**32 > len(raw)
        pieces.append((far % 2**32, b'\x55' * data.nbytes))
    sparse(f'{d}/{name}.mnc', far + data.nbytes, pieces)
    from scipy.io import netcdf_file
    f = netcdf_file(f'{d}/{name}.mnc', 'r', mmap=False)
    f.variables['image'][:].astype('<i2').tofile(f'{d}/{name}.mnc.expected')
    f.close()


def interfile(d):
    for name, key, offset in (('far_bytes', 'data offset in bytes', FAR),
                              ('far_block', 'data starting block', 1_100_000 * 2048)):
        value = offset if key.endswith('bytes') else offset // 2048
        data = pattern(6, 5, 2, 3)
        with open(f'{d}/{name}.h33', 'w') as f:
            f.write(f'!INTERFILE :=\n!name of data file := {name}.i33\n!{key} := {value}\n'
                    '!matrix size [1] := 6\n!matrix size [2] := 5\n!number of slices := 2\n'
                    '!number format := signed integer\n!number of bytes per pixel := 2\n'
                    'imagedata byte order := LITTLEENDIAN\n!END OF INTERFILE :=\n')
        # A decoy where an offset clamped to 2^31 - 1 would read.
        sparse(f'{d}/{name}.i33', offset + data.nbytes,
               [(2**31 - 1, b'\x55' * data.nbytes), (offset, data.astype('<i2').tobytes())])
        data.astype('<i2').tofile(f'{d}/{name}.h33.expected')


def ecat(d):
    """An ECAT 7 file (big-endian) whose one matrix has its subheader at block 5,000,001."""
    first = 5_000_001
    x, y, z = 8, 6, 2
    data = pattern(x, y, z, 5)
    head = bytearray(1024)
    head[0:9] = b'MATRIX72v'
    for at, v in ((50, 7), (352, z), (354, 1), (356, 1)):
        head[at:at + 2] = v.to_bytes(2, 'big')
    last = first + (data.nbytes + 511) // 512
    for at, v in ((512 + 4, 2), (512 + 16, 0x01010001), (512 + 20, first), (512 + 24, last), (512 + 28, 1)):
        head[at:at + 4] = v.to_bytes(4, 'big')
    sub = bytearray(512)
    for at, v in ((0, 6), (4, x), (6, y), (8, z)):
        sub[at:at + 2] = v.to_bytes(2, 'big')
    sparse(d + '/far.v', last * 512, [(0, bytes(head)), ((first - 1) * 512, bytes(sub)),
                                      (first * 512, data.astype('>i2').tobytes())])
    data.astype('<i2').tofile(d + '/far.v.expected')


def par(d):
    """PAR/REC v4.2 of 9 slices of 520 dynamics, 512 x 512 16-bit, images ordered by slice: the first volume's
    slice k is image 520 k of the REC, the last of them past 2 GB."""
    sample = '/usr/lib/python3/dist-packages/nibabel/tests/data/phantom_EPI_asc_CLEAR_2_1.PAR'
    lines = open(sample, errors='replace').read().splitlines()
    images = [l for l in lines if l.strip() and l.lstrip()[0].isdigit()]
    template = images[0].split()
    out = []
    for l in lines:
        if l.strip() and l.lstrip()[0].isdigit():
            if l is images[0]:
                for s in range(1, 10):
                    for t in range(1, 521):
                        cols = list(template)
                        cols[0], cols[2], cols[6] = str(s), str(t), str((s - 1) * 520 + t - 1)
                        cols[9] = cols[10] = '512'
                        out.append(' '.join(cols))
            continue
        out.append(re.sub(r'(Max. number of dynamics\s*:\s*)\d+', r'\g<1>520', l))
    with open(d + '/far.PAR', 'w') as f:
        f.write('\n'.join(out) + '\n')
    image = 512 * 512 * 2
    volume = pattern(512, 512, 9, 9)
    sparse(d + '/far.REC', 9 * 520 * image,
           [(k * 520 * image, volume[k].astype('<i2').tobytes()) for k in range(9)] +
           [(k * image, b'\x33' * image) for k in range(1, 9)])  # the next images of slice 1: decoys
    volume.astype('<i2').tofile(d + '/far.PAR.expected')


def main():
    d = sys.argv[1]
    for make in (minc, interfile, ecat, par):
        make(d)
    minc(d, 'far5', 5_000_000_000)


if __name__ == '__main__':
    main()
