#!/usr/bin/env bash
# Benchmark of the research formats: a 256 x 256 x 256 16-bit volume in each format (written once into
# $QRN_BENCH_DIR, default /tmp/qrn-bench-research) opened by qrn-load, beside `cat` of the same files and
# beside nibabel (the whole array, as stored) where nibabel reads the format; then header reads per second. Warm page cache.
# usage: bench/app/study/research_load.sh [BUILD_DIR]   (BUILD_DIR defaults to build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/release}
dir=${QRN_BENCH_DIR:-/tmp/qrn-bench-research}
if [ ! -f "$dir/done" ] || [ ! -f "$dir/vol_analyze.hdr" ]; then
  /usr/bin/python3 "$root/bench/app/study/make_research_volumes.py" "$dir" 256
  touch "$dir/done"
fi
source "$root/bench/bench_lib.sh"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)   cores: $(nproc)"
textures=$(mktemp -d)
trap 'rm -rf "$textures"' EXIT
printf "%-10s %10s %10s %10s %8s %8s %12s %10s\n" format qrn-load cat nibabel qrn/cat qrn/nib +textures/cat "peak MiB"
while read -r name open data nib; do
  files=("$dir/$open")
  [ "$data" != "-" ] && files+=("$dir/$data")
  cat "${files[@]}" >/dev/null
  t_cat=$(time_of cat "${files[@]}")
  t_qrn=$(for _ in 1 2 3; do "$build/tools/qrn-load" --time --no-checksum "$dir/$open" 2>/dev/null |
    sed -n 's/.*"seconds": \([0-9.e-]*\).*/\1/p'; done | sort -g | head -1)
  tex=$(for _ in 1 2 3; do "$build/tools/qrn-load" --time --no-checksum --textures "$textures" "$dir/$open" 2>/dev/null |
    sed -n 's/.*"seconds": \([0-9.e-]*\).*"peak_rss_kib": \([0-9]*\).*/\1 \2/p'; done | sort -g | head -1)
  t_nib="-"
  if [ "$nib" != "no" ]; then
    t_nib=$(time_of /usr/bin/python3 -c "
import sys, numpy as np, nibabel as nib
np.asarray(nib.$nib(sys.argv[1]).dataobj)" "$dir/$open")
  fi
  awk -v n="$name" -v q="$t_qrn" -v c="$t_cat" -v p="$t_nib" -v tex="$tex" 'BEGIN {
    r = (p == "-") ? "-" : sprintf("%.2f", q / p)
    split(tex, t, " ")
    printf "%-10s %9.3fs %9.3fs %10s %8.2f %8s %12.2f %10.1f\n", n, q, c, (p == "-") ? "-" : sprintf("%.3fs", p), q / c, r,
      t[1] / c, t[2] / 1024 }'
done <<'LIST'
AFNI vol+orig.HEAD vol+orig.BRIK load
PAR/REC vol.PAR vol.REC load
MINC vol.mnc - load
ECAT vol.v - ecat.load
Interfile vol.h33 vol.i33 no
VoxBo vol.cub - no
VFF vol.vff - no
Analyze vol_analyze.hdr vol_analyze.img load
LIST
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_research_headers" --seconds 0.5 "$dir/vol+orig.HEAD" "$dir/vol.PAR" "$dir/vol.mnc" "$dir/vol.v" \
  "$dir/vol.h33" "$dir/vol.cub" "$dir/vol.vff"
