#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, skipping
# those already installed. Pass extra package names for a command's own needs.
set -euo pipefail

packages=(
  cmake g++ make
  qt6-base-dev qt6-qpa-plugins libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libcli11-dev nlohmann-json3-dev
  pkg-config libtiff-dev libspng-dev
  libgtest-dev libgmock-dev
  fonts-dejavu-core
  xvfb xauth xdotool imagemagick x11-utils openbox
  libx11-dev libxcb1-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  dpkg-dev lintian man-db
  python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
  python3-dask python3-distributed python3-pandas python3-matplotlib python3-pil
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
