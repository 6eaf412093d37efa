#!/usr/bin/env bash
# Benchmark of a study load beside `cat` of the same files, warm page cache: synthetic 16-bit DICOM series
# of 512 x 512 slices (512 files in $QRN_BENCH_DIR, default /tmp/qrn-bench-series, and 2,000 files in the
# same name with "-2000"; each written once) opened by qrn-load. Each series runs five alternating pairs
# (cat, then qrn-load) and reports the median of the pairs' ratios: the load itself as qrn-load --time measures it over cat, and the whole qrn-load
# process over cat, and the load with the 3D texture build the program runs after it (--textures) over
# cat; then the peak resident memory over voxels + preview grids (without textures, and with them in MiB),
# and the load average. QRN_BENCH_SLICES picks the series (default "512 2000").
# usage: bench/app/study/study_load.sh [BUILD_DIR]   (BUILD_DIR defaults to build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/release}
series=${QRN_BENCH_DIR:-/tmp/qrn-bench-series}
load=$build/tools/qrn-load

# make_series DIR SLICES: one file per slice, named in an order unrelated to the slice order.
make_series() {
  local dir=$1 slices=$2
  [ -f "$dir/done" ] && return
  mkdir -p "$dir"
  /usr/bin/python3 - "$dir" "$slices" <<'PY'
import sys
import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, CTImageStorage, generate_uid
out, slices = sys.argv[1], int(sys.argv[2])
series = generate_uid()
rng = np.random.default_rng(1)
for z in range(slices):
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
    ds.save_as(f"{out}/slice{(z * 7919) % slices:04d}.dcm", write_like_original=False)
open(f"{out}/done", "w").write("ok")
PY
}

now_ns() { date +%s%N; }
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# bench_series SLICES: five alternating pairs; prints one line of figures.
bench_series() {
  local slices=$1 dir=$series
  [ "$slices" = 512 ] || dir=$series-$slices
  make_series "$dir" "$slices"
  local files=("$dir"/slice*.dcm)
  cat "${files[@]}" >/dev/null  # warm the cache and both programs
  "$load" --time --no-checksum "${files[@]}" >/dev/null 2>&1
  local in_ratios=() whole_ratios=() tex_ratios=() cats=() loads=() wholes=() rss=0 tex_rss=0 textures
  textures=$(mktemp -d)
  for _ in 1 2 3 4 5; do
    local s e t_cat t_whole out t_in t_tex r
    s=$(now_ns); cat "${files[@]}" >/dev/null; e=$(now_ns)
    t_cat=$(( e - s ))
    s=$(now_ns); out=$("$load" --time --no-checksum "${files[@]}" 2>/dev/null); e=$(now_ns)
    t_whole=$(( e - s ))
    t_in=$(sed -n 's/.*"seconds": \([0-9.e-]*\).*/\1/p' <<<"$out")
    r=$(sed -n 's/.*"peak_rss_kib": \([0-9]*\).*/\1/p' <<<"$out")
    (( r > rss )) && rss=$r
    cats+=("$t_cat"); wholes+=("$t_whole"); loads+=("$t_in")
    in_ratios+=("$(awk -v a="$t_in" -v c="$t_cat" 'BEGIN {print a * 1e9 / c}')")
    whole_ratios+=("$(awk -v a="$t_whole" -v c="$t_cat" 'BEGIN {print a / c}')")
    out=$("$load" --time --no-checksum --textures "$textures" "${files[@]}" 2>/dev/null)
    t_tex=$(sed -n 's/.*"seconds": \([0-9.e-]*\).*/\1/p' <<<"$out")
    r=$(sed -n 's/.*"peak_rss_kib": \([0-9]*\).*/\1/p' <<<"$out")
    (( r > tex_rss )) && tex_rss=$r
    tex_ratios+=("$(awk -v a="$t_tex" -v c="$t_cat" 'BEGIN {print a * 1e9 / c}')")
  done
  rm -rf "$textures"
  # Voxel buffer plus the three preview grids (4 bytes per 64 x 64 cell per slice of each orientation).
  local need_kib=$(( (512 * 512 * slices * 2 + (slices + 512 + 512) * 64 * 64 * 4) / 1024 ))
  local m_cat m_in m_whole
  m_cat=$(printf '%s\n' "${cats[@]}" | median)
  m_in=$(printf '%s\n' "${loads[@]}" | median)
  m_whole=$(printf '%s\n' "${wholes[@]}" | median)
  printf '%4d slices: load/cat %.2f  process/cat %.2f  load+textures/cat %.2f  (medians: cat %.3fs  load %.3fs  process %.3fs)  peak RSS %.3f x (voxels + previews), %.0f MiB with textures\n' \
    "$slices" "$(printf '%s\n' "${in_ratios[@]}" | median)" "$(printf '%s\n' "${whole_ratios[@]}" | median)" \
    "$(printf '%s\n' "${tex_ratios[@]}" | median)" \
    "$(awk -v v="$m_cat" 'BEGIN {print v / 1e9}')" "$m_in" "$(awk -v v="$m_whole" 'BEGIN {print v / 1e9}')" \
    "$(awk -v r="$rss" -v n="$need_kib" 'BEGIN {print r / n}')" "$(awk -v r="$tex_rss" 'BEGIN {print r / 1024}')"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)   cores: $(nproc)"
for slices in ${QRN_BENCH_SLICES:-512 2000}; do bench_series "$slices"; done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
