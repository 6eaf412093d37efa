#!/usr/bin/python3
"""TIFF fixtures written by other tools, and what tifffile reads from any TIFF file.

usage: tiff_fixtures.py write DIR        writes the stacks below into DIR (tifffile, tiffcp, tiffset,
                                         ImageMagick, PIL)
       tiff_fixtures.py oracle FILE...   per file one line: FILE|key=value;... and FILE.raw, the volume
                                         as the viewer holds it (little-endian samples, colour as B, G, R)

The oracle takes the pages of the largest page size (thumbnails left out) as the volume's slices, and
gives the pixel size in millimetres (mm_x, mm_y) of a page with a resolution and no Zeiss LSM block.
first_kind_offsets lists the offsets of those pages of the first page's bits and samples. Where tifffile's
first series has channels or time points, it names their counts (channels, times) and first_offsets lists
the offsets of the pages of the first channel at the first time point.
"""
import os
import struct
import subprocess
import sys

import numpy as np
import tifffile
from PIL import Image


def pattern(shape, dtype, seed=0):
    n = int(np.prod(shape))
    v = (np.arange(n, dtype=np.int64) * 37 + seed * 1009) % (np.iinfo(dtype).max - np.iinfo(dtype).min + 1)
    return (v + np.iinfo(dtype).min).astype(dtype).reshape(shape)


def lsm_info(voxel_sizes):
    """A Zeiss information block: magic 0x0400494C, size, then the voxel sizes in metres at 40, 48, 56."""
    block = bytearray(512)
    struct.pack_into('<II', block, 0, 0x0400494C, len(block))
    struct.pack_into('<ddd', block, 40, *voxel_sizes)
    return bytes(block)


def write(out):
    def path(name):
        return os.path.join(out, name)

    # Pages with their directories between them, big-endian 16-bit.
    stack = pattern((6, 40, 30), np.uint16, 1)
    with tifffile.TiffWriter(path('tf_u16_be_pages.tif'), byteorder='>') as w:
        for page in stack:
            w.write(page, contiguous=False)
    # One contiguous block of pages, directories after the data.
    tifffile.imwrite(path('tf_u16_contiguous.tif'), stack, photometric='minisblack')
    # Signed samples (sample format 2).
    tifffile.imwrite(path('tf_i16.tif'), pattern((3, 20, 24), np.int16, 2), photometric='minisblack')
    # Colour, interleaved and in planes.
    rgb = pattern((3, 12, 16, 3), np.uint8, 3)
    with tifffile.TiffWriter(path('tf_rgb_pages.tif')) as w:
        for page in rgb:
            w.write(page, photometric='rgb', contiguous=False)
    tifffile.imwrite(path('tf_rgb_planar.tif'), np.moveaxis(rgb, -1, 1), photometric='rgb', planarconfig='separate')
    # A 32-bit float stack, which the viewer refuses.
    tifffile.imwrite(path('tf_f32.tif'), pattern((2, 8, 8), np.int16, 4).astype(np.float32), photometric='minisblack')
    # An LSM-like stack: full pages alternate with RGB thumbnails; the first page carries the Zeiss block.
    lsm = pattern((5, 48, 64), np.uint16, 5)
    with tifffile.TiffWriter(path('zeiss.lsm')) as w:
        for k, page in enumerate(lsm):
            extra = [(34412, 'B', 512, lsm_info((2e-7, 3e-7, 1e-6)), True)] if k == 0 else None
            # The first page also carries a resolution in pixels per inch: the block's sizes stand.
            w.write(page, contiguous=False, extratags=extra, resolution=(2, 2) if k == 0 else None)
            w.write(pattern((12, 16, 3), np.uint8, k), photometric='rgb', subfiletype=1, contiguous=False)

    # tiffcp: pages of single-page files joined, each page's data before its directory; and LZW.
    singles = []
    for k, page in enumerate(pattern((4, 25, 35), np.uint16, 6)):
        singles.append(path('single_%d.tif' % k))
        tifffile.imwrite(singles[-1], page, resolution=(72, 72))
    subprocess.run(['tiffcp'] + singles + [path('tiffcp_pages.tif')], check=True)
    subprocess.run(['tiffcp', '-c', 'lzw', singles[0], path('tiffcp_lzw.tif')], check=True)
    subprocess.run(['tiffcp', '-s', '-r', '7'] + singles + [path('tiffcp_strips.tif')], check=True)
    # ImageMagick: a 16-bit stack of its own layout.
    subprocess.run(['convert'] + singles + ['-depth', '16', path('magick_pages.tif')], check=True)
    # Resolutions in pixels per inch, per centimetre and without a unit, as tifffile, PIL and tiffset
    # (on a page that libtiff wrote) put them.
    page = pattern((6, 8), np.uint8, 7)
    tifffile.imwrite(path('tf_res_inch.tif'), page, resolution=(2, 4), resolutionunit='INCH')
    tifffile.imwrite(path('tf_res_cm.tif'), page, resolution=(10, 0.5), resolutionunit='CENTIMETER')
    tifffile.imwrite(path('tf_res_none.tif'), page, resolution=(2, 8), resolutionunit='NONE')
    Image.fromarray(page).save(path('pil_res_cm.tif'), resolution_unit=3, x_resolution=10, y_resolution=20)
    Image.fromarray(page).save(path('pil_res_inch.tif'), dpi=(50, 100))
    for name, unit in (('tiffset_res_inch.tif', '2'), ('tiffset_res_none.tif', '1')):
        subprocess.run(['tiffcp', singles[0], path(name)], check=True)
        for tag, value in (('282', '2.5'), ('283', '4'), ('296', unit)):
            subprocess.run(['tiffset', '-s', tag, value, path(name)], check=True)
    # PIL without a unit: TIFF's default unit, the inch, applies.
    Image.fromarray(page).save(path('pil_res_nounit.tif'), tiffinfo={282: 72.0, 283: 72.0})
    # Strips stored in another order than their index: each page's second strip comes first in the file.
    strips_reversed(path('tf_strips_reversed.tif'), pattern((3, 40, 30), np.uint16, 8))

    # Layouts the viewer refuses by name.
    grey = pattern((64, 64), np.uint16, 9)
    tifffile.imwrite(path('tf_tiles.tif'), grey, tile=(16, 16), photometric='minisblack')
    colormap = np.tile(np.arange(256, dtype=np.uint16) * 257, (3, 1))
    tifffile.imwrite(path('tf_palette.tif'), pattern((32, 32), np.uint8, 10), photometric='palette',
                     colormap=colormap)
    red = np.zeros((32, 32, 3), np.uint8)
    red[..., 0] = 255
    tifffile.imwrite(path('tf_ycbcr.tif'), red, photometric='ycbcr', subsampling=(1, 1))
    cyan_ink = np.zeros((32, 32, 4), np.uint8)
    cyan_ink[..., 1:3] = 255
    tifffile.imwrite(path('tf_cmyk.tif'), cyan_ink, photometric='separated')
    tifffile.imwrite(path('tf_bit1.tif'), pattern((64, 64), np.uint8, 11) > 100, photometric='minisblack')
    Image.fromarray(pattern((40, 48), np.uint8, 12) > 100).save(path('pil_bit1.tif'))
    tifffile.imwrite(path('tf_bigtiff.tif'), grey, bigtiff=True, photometric='minisblack')
    # Pages whose polarity, or sign, changes at the third page.
    with tifffile.TiffWriter(path('tf_polarity_pages.tif')) as w:
        for k in range(3):
            w.write(pattern((8, 8), np.uint16, k), photometric='minisblack' if k < 2 else 'miniswhite',
                    contiguous=False)
    with tifffile.TiffWriter(path('tf_sign_pages.tif')) as w:
        for k in range(3):
            w.write(pattern((8, 8), np.uint16 if k < 2 else np.int16, k), photometric='minisblack', contiguous=False)
    # A grey page of three samples (extra samples of no stated meaning), which the viewer refuses.
    tifffile.imwrite(path('tf_grey_samples.tif'), pattern((12, 16, 3), np.uint8, 13), photometric='minisblack',
                     planarconfig='contig')
    # An 8-bit page, then two 16-bit pages of the same size.
    with tifffile.TiffWriter(path('tf_bits_pages.tif')) as w:
        w.write(pattern((12, 16), np.uint8, 14), photometric='minisblack', contiguous=False)
        for k in range(2):
            w.write(pattern((12, 16), np.uint16, 15 + k), photometric='minisblack', contiguous=False)
    # Channels and time points in an OME-XML description (its DimensionOrder follows the axes) and in
    # tifffile's own shaped description.
    for name, axes, shape, dtype, photometric in (
            ('ome_czyx.ome.tif', 'CZYX', (2, 3, 20, 24), np.uint16, 'minisblack'),
            ('ome_zcyx.ome.tif', 'ZCYX', (3, 2, 20, 24), np.uint16, 'minisblack'),
            ('ome_tczyx.ome.tif', 'TCZYX', (2, 2, 3, 20, 24), np.uint8, 'minisblack'),
            ('ome_rgb.ome.tif', 'CZYXS', (2, 3, 12, 16, 3), np.uint8, 'rgb'),
            ('shaped_czyx.tif', 'CZYX', (2, 3, 20, 24), np.uint16, 'minisblack'),
            ('shaped_tzcyx.tif', 'TZCYX', (2, 3, 2, 20, 24), np.uint8, 'minisblack')):
        tifffile.imwrite(path(name), pattern(shape, dtype, 16), photometric=photometric, metadata={'axes': axes})
    for s in singles:
        os.remove(s)


def strips_reversed(name, stack):
    """Pages of two strips each whose data are stored second strip first, the offsets set to match."""
    rows = stack.shape[1] // 2
    with tifffile.TiffWriter(name) as w:
        for page in stack:
            w.write(page, rowsperstrip=rows, contiguous=False, photometric='minisblack')
    data = bytearray(open(name, 'rb').read())
    with tifffile.TiffFile(name) as t:
        for p in t.pages:
            (a, b), (na, nb) = p.dataoffsets, p.databytecounts
            assert b == a + na and na == nb
            first, second = bytes(data[a:a + na]), bytes(data[b:b + nb])
            data[a:a + nb], data[b:b + na] = second, first
            entry = p.tags['StripOffsets']
            fmt = t.byteorder + ('I' if entry.dtype == 4 else 'H') * 2
            struct.pack_into(fmt, data, entry.valueoffset, b, a)
    open(name, 'wb').write(data)


def oracle(files):
    for f in files:
        with tifffile.TiffFile(f, is_lsm=False) as t:
            pages = list(t.pages)
            area = max(p.imagewidth * p.imagelength for p in pages)
            slices = [p for p in pages if p.imagewidth * p.imagelength == area]
            first = slices[0]
            volume = np.stack([p.asarray() for p in slices])
            spp = first.samplesperpixel
            if spp > 1:
                if first.planarconfig == 2:  # separate planes to interleaved samples
                    volume = np.moveaxis(volume, 1, -1)
                volume = volume[..., ::-1]
            volume.astype(volume.dtype.newbyteorder('<')).tofile(f + '.raw')
            values = {
                'Z': len(slices), 'X': first.imagewidth, 'Y': first.imagelength,
                'bits': first.bitspersample, 'spp': spp, 'little': int(t.byteorder == '<'),
                'signed': int(first.sampleformat == 2), 'offset': first.dataoffsets[0],
                'offsets': ','.join(str(p.dataoffsets[0]) for p in slices),
                'strips_chained': int(all(all(p.dataoffsets[i + 1] == p.dataoffsets[i] + p.databytecounts[i]
                                              for i in range(len(p.dataoffsets) - 1)) for p in slices)),
            }
            tags = first.tags
            if 'XResolution' in tags and 'YResolution' in tags and 34412 not in tags:
                unit = int(first.resolutionunit)
                mm = {2: 25.4, 3: 10.0}.get(unit, 1.0)
                for axis in ('x', 'y'):
                    num, den = tags[axis.upper() + 'Resolution'].value
                    values['mm_' + axis] = repr(mm * den / num)
            # The pages of the first page's kind (bits and samples) among the slices.
            values['first_kind_offsets'] = ','.join(
                str(p.dataoffsets[0]) for p in slices
                if (p.bitspersample, p.samplesperpixel) == (first.bitspersample, first.samplesperpixel))
            # The pages of the first channel at the first time point, by the series tifffile reads.
            series = t.series[0]
            leading = series.shape[:series.axes.index('Y')] if 'Y' in series.axes else ()
            if 'C' in series.axes[:len(leading)] or 'T' in series.axes[:len(leading)]:
                index = np.arange(int(np.prod(leading))).reshape(leading)
                for axis, key in (('C', 'channels'), ('T', 'times')):
                    if axis in series.axes[:len(leading)]:
                        at = series.axes.index(axis)
                        values[key] = leading[at]
                        index = np.take(index, [0], axis=at)
                values['first_offsets'] = ','.join(str(t.pages[int(i)].dataoffsets[0]) for i in index.ravel())
            print(f + '|' + ';'.join('%s=%s' % kv for kv in values.items()))


if __name__ == '__main__':
    if sys.argv[1] == 'write':
        write(sys.argv[2])
    else:
        oracle(sys.argv[2:])
