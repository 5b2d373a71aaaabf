#!/usr/bin/env bash
# Installs what is missing, builds both programs into build/ and starts one:
#
#   ./run.sh                the window
#   ./run.sh grid ARGS...   thermal-grid with ARGS, in the folder this was
#                           called from (so that relative paths work)
#
# The window reads its colour map from a file named "d:\ColorMap.bmp" in the
# folder it is started in (on Windows, drive D). This starts it in build/run/,
# where the shipped colour map lies under that name.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
root=$PWD

build() {
  scripts/setup.sh
  cmake -S . -B build
  cmake --build build --parallel "$(nproc)" --target thermal-reader thermal-grid
}

if [ "${1-}" = grid ]; then
  shift
  # The build's own output goes to stderr: stdout is the tool's tables or JSON.
  build >&2
  cd "$caller"
  exec "$root/build/cli/thermal-grid" "$@"
fi

build
mkdir -p build/run
cp assets/ColorMap.bmp 'build/run/d:\ColorMap.bmp'
cd build/run
exec ../ui/thermal-reader
