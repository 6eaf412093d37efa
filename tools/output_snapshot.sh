#!/usr/bin/env bash
# Writes a manifest of QRN's outputs over a fixed set of inputs, so two builds can be compared byte for
# byte after a change that must not alter behaviour:
#   bash tools/output_snapshot.sh BUILD_DIR FIXTURE_DIR OUT_DIR
# FIXTURE_DIR is filled on the first run (CT phantom, research fixtures) and reused afterwards, so both
# runs read the same files. OUT_DIR receives the outputs and MANIFEST (checksums); compare two manifests
# with diff.
set -euo pipefail
build=$(cd "$1" && pwd)
fix=$2
out=$3
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$fix" "$out"
fix=$(cd "$fix" && pwd)
out=$(cd "$out" && pwd)

if [ ! -f "$fix/.done" ]; then
  mkdir -p "$fix/phantom" "$fix/research"
  /usr/bin/python3 "$root/tests/app/fixtures/make_ct_phantom.py" "$fix/phantom" 24 128
  bash "$root/tests/app/fixtures/make_research_files.sh" "$fix/research"
  touch "$fix/.done"
fi

export XDG_CONFIG_HOME="$out/xdg/config" XDG_CACHE_HOME="$out/xdg/cache" XDG_DATA_HOME="$out/xdg/data"
pyd=/usr/lib/python3/dist-packages/pydicom/data/test_files
nib=/usr/lib/python3/dist-packages/nibabel/tests/data
load="$build/tools/qrn-load"
dump="$build/tools/qrn-dump"

singles=()
for f in "$pyd"/*.dcm "$nib"/*.PAR "$nib"/*.HEAD "$nib"/*.mnc "$nib"/analyze.hdr "$fix"/research/*; do
  case "$f" in *.expected|*.REC|*.rec|*.BRIK*|*.img|*.i33|*.nii) continue ;; esac
  [ -f "$f" ] && singles+=("$f")
done

: >"$out/load.jsonl"
for f in "${singles[@]}"; do
  "$load" "$f" >>"$out/load.jsonl" 2>/dev/null || echo "exit $? $f" >>"$out/load.jsonl"
done
"$load" "$fix"/phantom/* >>"$out/load.jsonl"

: >"$out/dump.jsonl"
for f in "${singles[@]}" "$root"/tests/fuzz/corpus/Read_Image_Header/*; do
  "$dump" "$f" >>"$out/dump.jsonl" 2>/dev/null || echo "exit $? $f" >>"$out/dump.jsonl"
done

rm -rf "$out/textures" && mkdir -p "$out/textures"
"$load" --textures "$out/textures" "$fix"/phantom/* >"$out/textures.json"
"$load" --export-tiff axial 11 "$out/axial.tif" "$fix"/phantom/* >"$out/export.json"
"$load" --export-tiff sagittal 60 "$out/sagittal.tif" "$fix"/phantom/* >>"$out/export.json"

rm -rf "$out/shots" && mkdir -p "$out/shots"
QT_QPA_PLATFORM=offscreen "$build/tools/qrn-load-viewer-shots" "$out/shots" "$fix"/phantom/* >/dev/null 2>&1

(cd "$out" && find . -path ./xdg -prune -o -type f ! -name MANIFEST -print | sort | xargs md5sum) >"$out/MANIFEST"
echo "$(wc -l <"$out/MANIFEST") outputs in $out/MANIFEST"
