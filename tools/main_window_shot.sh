#!/usr/bin/env bash
# Makes the README's screenshot: the main window at its default size (1000 x 800) on a CT head series,
# under xvfb-run, with settings and caches in a scratch folder.
#   bash tools/main_window_shot.sh [BUILD_DIR] [OUT.png]
# Defaults: build/release and docs/main_window.png. Needs xvfb-run, xdotool, imagemagick (import,
# convert) and python3-pydicom (all installed by scripts/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
out=${2:-$root/docs/main_window.png}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$root/tests/app/fixtures/make_ct_head.py" "$work/ct" 256 96 >/dev/null
mkdir -p "$work/config" "$work/cache" "$work/data"

# Runs inside the virtual display: starts QRN, waits until the series is shown, grabs the window.
cat >"$work/grab.sh" <<'EOF'
set -euo pipefail
work=$1 qrn=$2 out=$3
"$qrn" "$work"/ct/*.dcm &
pid=$!
main=""
for _ in $(seq 600); do  # up to a minute for the window
  main=$(xdotool search --onlyvisible --name '^QRN - Orvantis$' 2>/dev/null | head -n 1 || true)
  [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "no main window" >&2; kill "$pid"; exit 1; }
# The load is over when only the main window is visible and two grabs half a second apart agree.
previous=""
for _ in $(seq 240); do
  sleep 0.5
  visible=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l || true)
  import -window "$main" "$work/shot.png"
  sum=$(md5sum <"$work/shot.png")
  if [ "$visible" -le 1 ] && [ "$sum" = "$previous" ]; then break; fi
  previous=$sum
done
kill "$pid"
wait "$pid" 2>/dev/null || true
# A small palette picture: the screenshot is mostly flat grey.
convert "$work/shot.png" -colors 128 -strip "PNG8:$out"
EOF

XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/grab.sh" "$work" "$build/app/qrn" "$out"
echo "$out"
