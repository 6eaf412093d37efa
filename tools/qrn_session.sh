#!/usr/bin/env bash
# One whole session of the program as a user has it, under xvfb-run: QRN starts on a CT series, the
# volume, information and image tabs are chosen with their keys (Alt+V, Alt+F, Alt+I), and Alt+X quits.
# Fails when the program does not end by itself with status 0, when a tab key does not change the
# picture, or when the program's error output holds a sanitizer report.
# A virtual display that takes no connection is the machine's fault: the session is tried once more.
#   bash tools/qrn_session.sh [BUILD_DIR] [SHOT_DIR]
# Defaults: build/asan; screenshots of each step are left in SHOT_DIR when one is given.
# Needs xvfb-run, xdotool, imagemagick and python3-pydicom (installed by scripts/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/asan}" && pwd)
shots=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$root/tests/app/fixtures/make_ct_head.py" "$work/ct" 128 24 >/dev/null
mkdir -p "$work/config" "$work/cache" "$work/data" "$work/shots"

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
work=$1 qrn=$2
pid=""
fail() { echo "session: $*" >&2; [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; exit 1; }
# xvfb-run may start this before its server takes connections (it goes on when the server fails, too).
for _ in $(seq 600); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "session: no X server on display $DISPLAY" >&2; exit 3; }
"$qrn" "$work"/ct/*.dcm 2>"$work/stderr.txt" &
pid=$!
main=""
for _ in $(seq 1200); do  # the sanitizer build may take two minutes to show its window
  main=$(xdotool search --onlyvisible --name '^QRN - Orvantis$' 2>/dev/null | head -n 1 || true)
  [ -n "$main" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window came"
  sleep 0.1
done
[ -n "$main" ] || fail "no main window"
# Settled: only the main window is visible and two grabs a second apart agree.
settle() {
  local previous="" sum
  for _ in $(seq 180); do
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended during the session"
    import -window "$main" "$work/shots/$1.png"
    sum=$(md5sum <"$work/shots/$1.png")
    if [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -le 1 ] && [ "$sum" = "$previous" ]; then
      return 0
    fi
    previous=$sum
  done
  fail "the picture did not settle at $1"
}
settle 0_loaded
step=0
last="$work/shots/0_loaded.png"
# A loaded machine may take seconds to show what a key asked for: the picture is awaited until it
# differs from the last one, then until it settles.
changed() {
  local _
  for _ in $(seq 180); do
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended during the session"
    import -window "$main" "$work/shots/$1.png"
    cmp -s "$last" "$work/shots/$1.png" || return 0
  done
  fail "$2 did not change the picture"
}
for key in alt+v alt+f alt+i; do
  step=$((step + 1))
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers "$key"
  name="${step}_${key/+/_}"
  changed "$name" "$key"
  settle "$name"
  cmp -s "$last" "$work/shots/$name.png" && fail "$key did not change the picture"
  last="$work/shots/$name.png"
done
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+x
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Alt+X did not end the program"
wait "$pid" || fail "the program ended with status $?"
INNER

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for attempt in 1 2; do
  session=0
  XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data LIBGL_ALWAYS_SOFTWARE=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$work" "$build/app/qrn" || session=$?
  [ "$session" -eq 3 ] && [ "$attempt" -eq 1 ] && continue
  [ "$session" -eq 0 ] || status=1
  break
done
if grep -sqE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$work/stderr.txt"; then
  echo "session: sanitizer report" >&2
  status=1
fi
[ $status -eq 0 ] || [ ! -f "$work/stderr.txt" ] || cat "$work/stderr.txt" >&2
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  cp "$work"/shots/*.png "$shots"/
fi
[ $status -eq 0 ] && echo "session: clean"
exit $status
