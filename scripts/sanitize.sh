#!/usr/bin/env bash
# The whole test suite once more, built into build-asan/ with AddressSanitizer
# and UndefinedBehaviorSanitizer, leak detection on, together with every fuzz
# target replayed over its committed corpus and regressions. Any report fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/settings.sh

cmake -S . -B build-asan -DTHERMAL_SANITIZE=ON -DTHERMAL_FUZZ=ON -DTHERMAL_WERROR="$werror" \
  >/dev/null
cmake --build build-asan --parallel "$(nproc)"

ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
