#!/usr/bin/env bash
# Installs what the build and the tests need, builds QRN and runs the whole test suite:
# every test of the release build (toolkit-free, widget on the offscreen platform, OpenGL under
# xvfb-run), then the toolkit-free tests again built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
bash "$root/scripts/setup.sh"

# Tests never touch the real home.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

bash "$root/scripts/build.sh" release
bash "$root/scripts/build.sh" asan
status=0
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure || status=1
ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure -L nodisplay || status=1
exit $status
