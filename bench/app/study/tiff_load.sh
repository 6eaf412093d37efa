#!/usr/bin/env bash
# Benchmark of a TIFF stack load: a 512 x 512 x 200 16-bit multi-page TIFF (each page followed by its
# directory, so the pages lie at scattered offsets; written once into $QRN_BENCH_DIR, default
# /tmp/qrn-bench-tiff) opened by qrn-load, beside `cat FILE > /dev/null` and beside tifffile reading the
# stack; the load alone and the load with the 3D texture build the program runs after it (--textures), best
# of three each, with the peak resident memory of the latter. Warm page cache: every command runs once first.
# Then the in-process load time and `cat` in alternating pairs (QRN_BENCH_PAIRS, default 15), with their
# medians: on a busy machine the pairs see the same load, so their ratio is steadier than best-of-three.
# usage: bench/app/study/tiff_load.sh [BUILD_DIR]   (BUILD_DIR defaults to build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/release}
dir=${QRN_BENCH_DIR:-/tmp/qrn-bench-tiff}
file="$dir/stack.tif"
if [ ! -f "$dir/done" ]; then
  mkdir -p "$dir"
  /usr/bin/python3 - "$file" <<'PY'
import sys
import numpy as np
import tifffile
rng = np.random.default_rng(1)
with tifffile.TiffWriter(sys.argv[1]) as w:
    for z in range(200):
        w.write(rng.integers(0, 4096, (512, 512), dtype=np.uint16), contiguous=False)
PY
  touch "$dir/done"
fi
source "$root/bench/bench_lib.sh"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)   cores: $(nproc)"
textures=$(mktemp -d)
trap 'rm -rf "$textures"' EXIT
cat "$file" >/dev/null
t_cat=$(time_of cat "$file")
# qrn-load reports the time of the load itself (its checksum of the volume is not counted).
t_qrn=$(for _ in 1 2 3; do "$build/tools/qrn-load" --time --no-checksum "$file" 2>/dev/null | sed -n 's/.*"seconds": \([0-9.e-]*\).*/\1/p'; done | sort -g | head -1)
tex=$(for _ in 1 2 3; do "$build/tools/qrn-load" --time --no-checksum --textures "$textures" "$file" 2>/dev/null |
  sed -n 's/.*"seconds": \([0-9.e-]*\).*"peak_rss_kib": \([0-9]*\).*/\1 \2/p'; done | sort -g | head -1)
# Every page (the pages were written one by one, so tifffile sees one series per page).
t_tf=$(time_of /usr/bin/python3 -c "
import sys, tifffile
with tifffile.TiffFile(sys.argv[1]) as t:
    v = t.asarray(key=slice(None))
assert v.shape == (200, 512, 512)
" "$file")
echo "qrn-load ${t_qrn}s  with textures ${tex% *}s  cat ${t_cat}s  tifffile ${t_tf}s"
awk -v q="$t_qrn" -v c="$t_cat" -v t="$t_tf" -v tex="$tex" 'BEGIN { split(tex, x, " ")
  printf "qrn/cat %.2f  qrn+textures/cat %.2f  qrn/tifffile %.2f  peak %.1f MiB (with textures)\n", q/c, x[1]/c, q/t, x[2]/1024 }'
pairs=${QRN_BENCH_PAIRS:-15}
echo "load average before pairs: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq "$pairs"); do
  "$build/tools/qrn-load" --time --no-checksum "$file" 2>/dev/null | sed -n 's/.*"seconds": \([0-9.e-]*\).*/q \1/p'
  s=$(date +%s%N); cat "$file" >/dev/null; e=$(date +%s%N)
  echo "c $(( e - s ))e-9"
done | awk '{ v[$1] = v[$1] " " $2 } END {
  for (k in v) { n = split(substr(v[k], 2), a, " "); for (i = 1; i <= n; ++i) x[i] = a[i] + 0
    for (i = 2; i <= n; ++i) { t = x[i]; for (j = i - 1; j >= 1 && x[j] > t; --j) x[j + 1] = x[j]; x[j + 1] = t }
    m[k] = n % 2 ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2; delete x }
  printf "median of %d pairs: qrn-load %.4fs  cat %.4fs  qrn/cat %.2f\n", n, m["q"], m["c"], m["q"] / m["c"] }'
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
