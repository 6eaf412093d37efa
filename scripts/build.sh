#!/usr/bin/env bash
# Configures and builds QRN into build/<kind> (kind: release, asan or fuzz). Incremental: a second run
# only rebuilds what changed. The asan kind builds the libraries, the program, the tools and every
# test (no benchmarks) with AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz kind builds the
# libFuzzer targets of tests/fuzz with clang.
set -euo pipefail
kind=${1:-release}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRN_SANITIZE=ON -DQRN_BUILD_GUI=ON -DQRN_BUILD_BENCH=OFF) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRN_FUZZ=ON -DQRN_BUILD_GUI=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
           [ $# -gt 0 ] || set -- qrn_fuzz_targets ;;
  *) echo "usage: build.sh [release|asan|fuzz] [targets...]" >&2; exit 2 ;;
esac
dir="$root/build/$kind"
# Configured on every run, so a tree made with other options takes this kind's.
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "$@"
else
  cmake --build "$dir" -j "$jobs"
fi
