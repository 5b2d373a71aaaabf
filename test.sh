#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite;
# before that, the same suite and the fuzz corpora under the sanitizers
# (scripts/sanitize.sh, in build-asan/).
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
source scripts/settings.sh

cmake -S . -B build -DTHERMAL_WERROR="$werror"
cmake --build build --parallel "$(nproc)"
# The sanitizer pass first, so that the last line is the main run's summary.
scripts/sanitize.sh
# CI reads the last line: the run's summary, repeated after ctest's lists of
# skipped tests and times.
status=0
ctest --test-dir build --output-on-failure --parallel "$(nproc)" | tee build/ctest.log ||
  status=$?
grep -E '^[0-9]+% tests passed' build/ctest.log | tail -1
exit "$status"
