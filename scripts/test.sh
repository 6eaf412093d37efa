#!/usr/bin/env bash
# Installs what the build and the tests need, builds QRN and runs the whole test suite:
# every libFuzzer target of tests/fuzz for a short run on its seed corpus; every test built with
# AddressSanitizer and UndefinedBehaviorSanitizer and one whole session of that build of the program
# under xvfb-run; then every test of the release build (toolkit-free, widget on the offscreen platform,
# OpenGL under xvfb-run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
bash "$root/scripts/setup.sh"

# Tests never touch the real home.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Runs that load Qt's and Mesa's libraries keep leak detection off: those libraries keep memory to the end.
gui_asan_options=detect_leaks=0:abort_on_error=1:halt_on_error=1

bash "$root/scripts/build.sh" release
bash "$root/scripts/build.sh" asan
status=0

# Fuzzing: each target runs for fuzz_seconds on a copy of its seeds; a crash fails the run and leaves
# the input in build/fuzz/artifacts.
fuzz_seconds=${QRN_FUZZ_SECONDS:-30}
bash "$root/scripts/build.sh" fuzz
mkdir -p "$root/build/fuzz/artifacts"
for target in "$root"/build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus="$scratch/corpus_$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz/corpus/$name"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  # The study's load must stay within a small multiple of its input: its memory limit is tight.
  rss_limit=2048
  [ "$name" = Study_Load ] && rss_limit=512
  # The limit counts the whole process: the fuzzer's growing corpus and the sanitizer's quarantine of freed
  # memory (256 MB by default) as well as the load; a small quarantine leaves the limit to the load.
  echo "fuzzing $name for ${fuzz_seconds}s"
  if ! ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=32" "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb="$rss_limit" -print_final_stats=1 \
      -artifact_prefix="$root/build/fuzz/artifacts/${name}-" "$corpus" >"$scratch/fuzz_$name.log" 2>&1; then
    tail -n 60 "$scratch/fuzz_$name.log"
    echo "fuzz target $name failed" >&2
    status=1
  fi
done

# The sanitizer build: the program in one whole session, then its tests; the test programs last, so
# ctest's summary closes the output. Every test program has its own time limit (and a watchdog that names
# a hung test case); --timeout only bounds a test that would come without one.
backstop=(--timeout 3600)
ASAN_OPTIONS=$gui_asan_options bash "$root/tools/qrn_session.sh" "$root/build/asan" || status=1
ctest --test-dir "$root/build/asan" -j "$jobs" "${backstop[@]}" --output-on-failure -L nodisplay || status=1
ASAN_OPTIONS=$gui_asan_options ctest --test-dir "$root/build/asan" -j "$jobs" "${backstop[@]}" --output-on-failure -L 'widget|gl' \
  || status=1
ctest --test-dir "$root/build/release" -j "$jobs" "${backstop[@]}" --output-on-failure || status=1
exit $status
