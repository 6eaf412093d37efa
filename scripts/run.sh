#!/usr/bin/env bash
# Installs what QRN needs, builds it and starts it with the given files (if any).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release qrn
exec "$root/build/release/app/qrn" "$@"
