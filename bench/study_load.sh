#!/usr/bin/env bash
# Benchmark of a study load: a synthetic 512 x 512 x 512 16-bit DICOM series (512 files, written once
# into $QRN_BENCH_DIR, default /tmp/qrn-bench-series) opened by qrn-load, beside `cat FILES > /dev/null`
# and beside reading the same series with pydicom. Warm page cache: every command runs once first.
# usage: bench/study_load.sh [BUILD_DIR]   (BUILD_DIR defaults to build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
dir=${QRN_BENCH_DIR:-/tmp/qrn-bench-series}
if [ ! -f "$dir/done" ]; then
  mkdir -p "$dir"
  /usr/bin/python3 - "$dir" <<'PY'
import sys
import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, CTImageStorage, generate_uid
out = sys.argv[1]
series = generate_uid()
rng = np.random.default_rng(1)
for z in range(512):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = CTImageStorage
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset(); ds.file_meta = meta
    ds.is_little_endian = True; ds.is_implicit_VR = False
    ds.SOPClassUID = CTImageStorage; ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "CT"; ds.SeriesInstanceUID = series; ds.StudyInstanceUID = "1.2.3"
    ds.ImagePositionPatient = [0, 0, z * 0.7]; ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.PixelSpacing = [0.7, 0.7]; ds.SliceThickness = 0.7
    ds.Rows = ds.Columns = 512; ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11; ds.PixelRepresentation = 0
    ds.PixelData = rng.integers(0, 4096, (512, 512), dtype=np.uint16).tobytes()
    ds.save_as(f"{out}/slice{(z * 7919) % 512:04d}.dcm", write_like_original=False)
open(f"{out}/done", "w").write("ok")
PY
fi
files=("$dir"/slice*.dcm)
source "$root/bench/bench_lib.sh"
cat "${files[@]}" >/dev/null
t_cat=$(time_of cat "${files[@]}")
# qrn-load reports the time of the load itself (its checksum of the volume is not counted).
t_qrn=$(for _ in 1 2 3; do "$build/tools/qrn-load" --time "${files[@]}" 2>/dev/null | sed -n 's/.*"seconds": \([0-9.e-]*\).*/\1/p'; done | sort -g | head -1)
t_py=$(time_of /usr/bin/python3 -c "
import sys, pydicom, numpy as np
v = np.stack([pydicom.dcmread(f).pixel_array for f in sys.argv[1:]])
" "${files[@]}")
rss=$("$build/tools/qrn-load" --time "${files[@]}" 2>/dev/null | sed -n 's/.*"peak_rss_kib": \([0-9]*\).*/\1/p')
# Voxel buffer plus the three preview grids (4 bytes per 64 x 64 cell per slice).
need_kib=$(( (512*512*512*2 + 3*512*64*64*4) / 1024 ))
echo "qrn-load ${t_qrn}s  cat ${t_cat}s  pydicom ${t_py}s"
awk -v q="$t_qrn" -v c="$t_cat" -v p="$t_py" 'BEGIN { printf "qrn/cat %.2f  qrn/pydicom %.2f\n", q/c, q/p }'
awk -v r="$rss" -v n="$need_kib" 'BEGIN { printf "peak RSS %d KiB = %.3f x (voxel buffer + previews)\n", r, r/n }'
