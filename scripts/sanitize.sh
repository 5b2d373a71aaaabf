#!/usr/bin/env bash
# The whole test suite once more, built into build-asan/ with AddressSanitizer
# and UndefinedBehaviorSanitizer, leak detection on, together with every fuzz
# target replayed over its committed corpus and regressions. Any report fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build-asan -DTHERMAL_SANITIZE=ON -DTHERMAL_FUZZ=ON -DTHERMAL_WERROR="$werror" \
  >/dev/null
cmake --build build-asan --parallel "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
