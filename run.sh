#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the program.
#
# The program reads its colour map from a file named "d:\ColorMap.bmp" in the
# folder it is started in (on Windows, drive D). This starts it in build/run/,
# where the shipped colour map lies under that name.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh

cmake -S . -B build
cmake --build build --parallel "$(nproc)" --target thermal-reader
mkdir -p build/run
cp assets/ColorMap.bmp 'build/run/d:\ColorMap.bmp'
cd build/run
exec ../ui/thermal-reader
