#!/usr/bin/env bash
# Installs every Debian package that building QRN and running its tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6sql6-sqlite libgl-dev libglu1-mesa-dev
  libtiff-dev zlib1g-dev libjpeg-dev libssl-dev libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth mesa-utils libgl1-mesa-dri libxcb1-dev
  fonts-dejavu-core fonts-dejavu-extra
  python3 python3-pydicom python3-nibabel python3-numpy python3-scipy
  dcmtk libgdcm-tools libtiff-tools poppler-utils openssl medcon netcdf-bin
  python3-skimage python3-tifffile python3-pil imagemagick xdotool openbox
  locales time
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
