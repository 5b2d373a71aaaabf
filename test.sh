#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -DTHERMAL_WERROR="$werror"
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
