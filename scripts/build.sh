#!/usr/bin/env bash
# Configures and builds QRN into build/<kind> (kind: release or asan). Incremental: a second run only
# rebuilds what changed.
set -euo pipefail
kind=${1:-release}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRN_SANITIZE=ON -DQRN_BUILD_GUI=OFF) ;;
  *) echo "usage: build.sh [release|asan] [targets...]" >&2; exit 2 ;;
esac
dir="$root/build/$kind"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}"
fi
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "$@"
else
  cmake --build "$dir" -j "$jobs"
fi
