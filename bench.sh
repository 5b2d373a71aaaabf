#!/usr/bin/env bash
# Installs what the benchmarks need, builds them in Release into build-bench/,
# runs them and prints one table of medians and ratios (progress on stderr).
# Extra arguments go to bench/report.py, e.g. --repetitions 5.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh libbenchmark-dev libstb-dev python3 python3-pil python3-numpy python3-scipy time

targets=(load_bench move_bench startup_probe grid_bench barfind_bench video_bench)
[ -f cli/CMakeLists.txt ] && targets+=(thermal-grid)
[ -f python/CMakeLists.txt ] && targets+=(_thermalgrid)
log=build-bench/bench-build.log
mkdir -p build-bench
if ! { cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTHERMAL_BENCH=ON &&
       cmake --build build-bench --parallel "$(nproc)" --target "${targets[@]}"
     } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
# Tesseract's OpenMP runtime, for any code that does not hold it to one thread.
export OMP_THREAD_LIMIT=1
exec /usr/bin/python3 bench/report.py build-bench "$@"
