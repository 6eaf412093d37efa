#!/usr/bin/env bash
# Damaged and hostile files through qrn-load: for each file of tests/app/study/make_damaged_files.py
# (huge, zero, negative, NaN and wrapping sizes, data short by a byte, a half or all, sample layouts the
# viewers cannot show, DICOM objects without an image, frames of one 3,000-pixel row) and a sparse file
# of about 2 GB of each format, the load's outcome, wall-clock time and peak memory (/usr/bin/time -v)
# beside the bytes its files hold. Goal: under one second and under 1.1 x data present + 64 MB; a
# compressed file's goal is what its bytes can decode to by the encoding's bound (lossless JPEG of 16-bit
# samples 16 bytes a byte, RLE 64, lossy JPEG 1024) + 64 MB. The compressed cases are made at full size:
# 3 of 4000 declared 512 x 512 lossless frames, 37 RLE frames of 1024 x 1024 of 2000 declared, 300
# cut-off 1.1 KB frames, frames with four kinds of damage, colour lossless JPEG. Headers that name their
# data file on every line or hold one 15 MB line sit beside 3,000 other files; ordinary pictures (pic_*:
# sizes past the toolkit's limit, damaged, progressive JPEG scan bombs) load through qrn-picture-load and
# count as lossy JPEG. The third block: infinite
# voxel sizes (Analyze, LSM, ECAT), images inside sequence items and a repeated Pixel Data element,
# damaged Rows, a deflated data set, a PAR slice number past 32 bits, and thin volumes at full size
# (Interfile 1 x 1 x 20,000,000 8-bit, DICOM 1 x 1 x 2,857,142 frames), and a 4096 x 4096 lossless JPEG
# frame with a restart marker after every pixel (16.7 million markers in 50 MB; goal 1.1 x its bytes).
# Then the file selection window's thumbnail of a 4096 x 4096 16-bit slice (thumb_*, through qrn-thumb at
# edge 128). Last, small files that declare far more than they hold (make_declared_giants.py --full):
# thumbnails of 700-byte files declaring 32,000 x 32,000 (lossy JPEG 46,000 x 46,000) 16-bit pixels in one
# 100-byte fragment, a series of 40 such JPEG 2000 files of 8,000 x 8,000, the information tab over an
# Interfile header of 800,000 comment lines (bench_Information_Viewer_Fill --file) and a VoxBo refusal
# quoting a 15 MB DataType line; goal 1.1 x their bytes + 64 MB, under one second.
#   bash bench/app/study/damaged_load.sh [BUILD_DIR] [GIANT_BYTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/release}
giant=${2:-$((2 << 30))}
load="$build/tools/qrn-load"
[ -x "$load" ] || { echo "no $load (bash scripts/build.sh release qrn-load)" >&2; exit 1; }
# Ordinary pictures (pic_*) go through the program's picture decoder, which qrn-load does not have.
picture_load="$build/tools/qrn-picture-load"
[ -x "$picture_load" ] || { echo "no $picture_load (bash scripts/build.sh release qrn-picture-load)" >&2; exit 1; }
thumb="$build/tools/qrn-thumb"
[ -x "$thumb" ] || { echo "no $thumb (bash scripts/build.sh release qrn-thumb)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (package time)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/xdg/config" XDG_CACHE_HOME="$dir/xdg/cache" XDG_DATA_HOME="$dir/xdg/data"
/usr/bin/python3 "$root/tests/app/study/make_damaged_files.py" "$dir/files" --giant "$giant" --full-walks
/usr/bin/python3 "$root/tests/app/fixtures/make_dicom.py" "$dir/files/thumb_4096.dcm" rows=4096 cols=4096 bits=16 \
  mod=4000
echo "thumb_4096 thumb_4096.dcm" >>"$dir/files/cases.txt"

printf '%-28s %-6s %9s %10s %12s %10s %s\n' case ok seconds "peak MB" "data MB" "goal MB" verdict
failed=0
while read -r name file; do
  # The bytes the case's files hold (their apparent sizes, sparse parts included).
  data=$(find "$dir/files" -maxdepth 1 -name "$name.*" -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  command=("$load" --no-checksum)
  [[ $name == pic_* ]] && command=("$picture_load")
  if [[ $name == thumb_* ]]; then
    ok=true
    /usr/bin/time -v -o "$dir/time.txt" "$thumb" 128 "$dir/files/$file" "$dir/thumb.png" >/dev/null 2>&1 || ok=false
  else
    /usr/bin/time -v -o "$dir/time.txt" "${command[@]}" "$dir/files/$file" >"$dir/out.json" 2>/dev/null || true
    ok=$(/usr/bin/python3 -c 'import json,sys; print(str(json.load(open(sys.argv[1]))["ok"]).lower())' \
           "$dir/out.json" 2>/dev/null || echo crash)
  fi
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$dir/time.txt")
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  case "$name" in
    ljpeg_* | rgb_sv*) factor=16 ;;
    rle_* | dcm_rle) factor=64 ;;
    dcm_lossy | pic_*) factor=1024 ;;
    *) factor=1.1 ;;
  esac
  goal=$(awk -v d="$data" -v f="$factor" 'BEGIN {print f * d + 64 * 1048576}')
  verdict=$(awk -v s="$seconds" -v p="$peak_kb" -v g="$goal" \
    'BEGIN {if (s < 1 && p * 1024 <= g) print "met"; else print "MISSED"}')
  [ "$verdict" = met ] || failed=$((failed + 1))
  printf '%-28s %-6s %9.2f %10.1f %12.1f %10.1f %s\n' "$name" "$ok" "$seconds" \
    "$(awk -v k="$peak_kb" 'BEGIN {print k / 1024}')" "$(awk -v d="$data" 'BEGIN {print d / 1048576}')" \
    "$(awk -v g="$goal" 'BEGIN {print g / 1048576}')" "$verdict"
done <"$dir/files/cases.txt"

giants="$dir/giants"
/usr/bin/python3 "$root/tests/app/study/make_declared_giants.py" "$giants" --full
info_fill="$build/bench/bench_Information_Viewer_Fill"
while read -r name file; do
  case "$name" in
    thumb_*) command=("$thumb" 128 "$giants/$file" "$dir/thumb.png"); files=("$giants/$file") ;;
    series) files=("$giants"/series_*.dcm); command=("$load" --no-checksum "${files[@]}") ;;
    intf_*) files=("$giants/$name".*); command=("$info_fill" --file "$giants/$file") ;;
    *) files=("$giants/$file"); command=("$load" --no-checksum "$giants/$file") ;;
  esac
  if [[ ! -x ${command[0]} ]]; then
    echo "no ${command[0]}" >&2
    failed=$((failed + 1))
    continue
  fi
  data=$(stat -c %s "${files[@]}" | awk '{s += $1} END {print s + 0}')
  outcome=ok
  QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$dir/time.txt" "${command[@]}" >/dev/null 2>&1 || outcome=refused
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$dir/time.txt")
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  goal=$(awk -v d="$data" 'BEGIN {print 1.1 * d + 64 * 1048576}')
  verdict=$(awk -v s="$seconds" -v p="$peak_kb" -v g="$goal" \
    'BEGIN {if (s < 1 && p * 1024 <= g) print "met"; else print "MISSED"}')
  [ "$verdict" = met ] || failed=$((failed + 1))
  printf '%-28s %-6s %9.2f %10.1f %12.1f %10.1f %s\n' "giant_$name" "$outcome" "$seconds" \
    "$(awk -v k="$peak_kb" 'BEGIN {print k / 1024}')" "$(awk -v d="$data" 'BEGIN {print d / 1048576}')" \
    "$(awk -v g="$goal" 'BEGIN {print g / 1048576}')" "$verdict"
done <"$giants/cases.txt"
echo "$failed case(s) missed the goal"
