#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh

cmake -S . -B build
cmake --build build --parallel "$(nproc)" 
echo "The window is not built yet."
