#!/usr/bin/env bash
# Runs one test program many times in several copies at once, optionally beside busy loops, to find
# tests whose outcome depends on load, timing or shared state. Each copy has its own scratch folder as
# its per-user folders and TMPDIR; an OpenGL program runs each copy on its own X server (xvfb-run -a).
#   bash tools/stress_tests.sh [-c COPIES] [-r REPEAT] [-b BUSY] [-f FILTER] BUILD_DIR PROGRAM...
# COPIES copies of each PROGRAM (a name under BUILD_DIR/tests) run at once, each with --gtest_repeat=REPEAT;
# BUSY busy loops run beside them. Prints each failure's lines and a summary; exits 1 on any failure.
# The logs of failing copies are left in the folder named at the end.
set -uo pipefail
copies=6 repeat=10 busy=0 filter=""
while getopts "c:r:b:f:" opt; do
  case $opt in
    c) copies=$OPTARG ;;
    r) repeat=$OPTARG ;;
    b) busy=$OPTARG ;;
    f) filter=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || { sed -n '5,8p' "$0" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
for program in "$@"; do
  [ -x "$build/tests/$program" ] || { echo "no test program $build/tests/$program" >&2; exit 2; }
done
logs=$(mktemp -d "${TMPDIR:-/tmp}/qrn_stress_XXXXXX")

busy_pids=()
stop_busy() {
  for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null; done
  busy_pids=()
}
trap stop_busy EXIT
for _ in $(seq "$busy"); do
  (while :; do :; done) &
  busy_pids+=($!)
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QRN_SOURCE_DIR=$root
start=$(date +%s)
pids=()
for program in "$@"; do
  exe=$build/tests/$program
  for k in $(seq "$copies"); do
    home="$logs/$program.$k"
    mkdir -p "$home/tmp"
    args=(--gtest_repeat="$repeat" --gtest_brief=1)
    [ -n "$filter" ] && args+=(--gtest_filter="$filter")
    (
      export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp"
      case $program in
        *_gl_*) QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
                  xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" "${args[@]}" ;;
        *_widget_*) QT_QPA_PLATFORM=offscreen "$exe" "${args[@]}" ;;
        *) "$exe" "${args[@]}" ;;
      esac
    ) >"$home/log" 2>&1 &
    pids+=("$!:$program.$k")
  done
done

failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*} name=${entry#*:}
  if wait "$pid"; then
    rm -rf "${logs:?}/$name"
  else
    failed=$((failed + 1))
    echo "=== $name failed:"
    grep -E "^\[  FAILED|Failure|HUNG|ERROR: |Expected|Which is|Value of|  Actual|error:" "$logs/$name/log" | head -n 40
  fi
done
stop_busy
echo "$(( $# * copies )) copies of $repeat runs each, $failed failed, $(( $(date +%s) - start )) s; logs in $logs"
[ "$failed" -eq 0 ]
