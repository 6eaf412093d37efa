#!/usr/bin/env bash
# The file selection window over big folders: 300, 20,000 and 100,000 hard links of one small DICOM file
# (64 x 64 CT slice; a copy of it per 50,000 links of a folder) in $QRN_BENCH_DIR (default /tmp/qrn-bench-folders, each made once), each opened by
# bench_File_Selection_Open: time to the list, to the first thumbnail and to the thumbnails of the files
# shown, thumbnails made, cache entries written and peak resident memory, cold and from the cache.
# QRN_BENCH_FILES picks the folders (default "300 20000 100000").
# usage: bench/app/file_selection/big_folder.sh [BUILD_DIR]   (BUILD_DIR defaults to build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/release}
bench=$build/bench/bench_File_Selection_Open
[ -x "$bench" ] || { echo "no $bench (bash scripts/build.sh release bench_File_Selection_Open)" >&2; exit 1; }
base=${QRN_BENCH_DIR:-/tmp/qrn-bench-folders}
mkdir -p "$base"
if [ ! -f "$base/slice/ct_001.dcm" ]; then
  /usr/bin/python3 "$root/tests/app/fixtures/make_ct_phantom.py" "$base/slice" 1 64 >/dev/null
fi
for n in ${QRN_BENCH_FILES:-300 20000 100000}; do
  dir=$base/files-$n
  if [ ! -f "$dir.done" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    # A file takes at most 65,000 links on ext4: one copy of the slice per 50,000 links of each folder.
    /usr/bin/python3 -c 'import os, shutil, sys
for i in range(int(sys.argv[3])):
    source = "%s.%s.%d" % (sys.argv[1], sys.argv[3], i // 50000)
    if i % 50000 == 0: shutil.copy(sys.argv[1], source)
    os.link(source, os.path.join(sys.argv[2], "s%06d.dcm" % i))' \
      "$base/slice/ct_001.dcm" "$dir" "$n"
    touch "$dir.done"
  fi
  echo "== $n files"
  QT_QPA_PLATFORM=offscreen "$bench" "$dir"
done
