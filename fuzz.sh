#!/usr/bin/env bash
# Fuzzes every file reader: ./fuzz.sh [seconds] [target...]
#
# Installs clang and its fuzzing runtime where missing, builds the fuzz
# targets into build-fuzz/ with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each target for the given time (60 s
# unless told) at once, one process each. New inputs go to a scratch corpus in
# build-fuzz/corpus/<target>; the committed seeds in fuzz/corpus and
# fuzz/regressions are only read. Anything a run finds is left in
# build-fuzz/findings/<target>/ (until the next run) and makes the command fail.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/settings.sh

seconds=${1:-60}
shift || true
all_targets=(FuzzBmp FuzzColorScale FuzzJpeg FuzzIcon FuzzMetafile FuzzPicture FuzzPng FuzzBarCut FuzzTiff
  FuzzOrientation FuzzVideo)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# The longest input each target makes: room for every variant of its kind of
# file, small enough that an execution stays quick.
declare -A max_len=(
  [FuzzBmp]=16384 [FuzzColorScale]=8192 [FuzzJpeg]=32768
  [FuzzIcon]=16384 [FuzzMetafile]=16384 [FuzzPicture]=32768
  [FuzzPng]=32768 [FuzzBarCut]=8192 [FuzzTiff]=32768 [FuzzOrientation]=4096 [FuzzVideo]=32768
)

scripts/setup.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTHERMAL_FUZZ=ON -DTHERMAL_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
pids=()
for target in "${targets[@]}"; do
  scratch=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  rm -rf "$findings"  # what an earlier run found is fixed or saved by now
  mkdir -p "$scratch" "$findings" build-fuzz/logs
  seeds=(fuzz/corpus/"$target")
  [ -d fuzz/regressions/"$target" ] && seeds+=(fuzz/regressions/"$target")
  build-fuzz/fuzz/"$target" "$scratch" "${seeds[@]}" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -rss_limit_mb=2560 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" >build-fuzz/logs/"$target".log 2>&1 &
  pids+=($!)
done
# A target that ends early without leaving a finding failed in some other way.
declare -A exit_status=()
for index in "${!targets[@]}"; do
  exit_status[${targets[$index]}]=0
  wait "${pids[$index]}" || exit_status[${targets[$index]}]=$?
done

# One line per target: what the last status line and the final statistics say.
failed=0
printf '%-16s %12s %9s %7s %8s %9s %9s %s\n' \
  target executions exec/s cov ft corpus peak-rss findings
for target in "${targets[@]}"; do
  log=build-fuzz/logs/$target.log
  last_line=$(grep -E '^#[0-9]+' "$log" | grep -E 'cov: ' | tail -1 || true)
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last_line")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last_line")
  corpus=$(sed -nE 's/.*corp: ([0-9]+\/[0-9]+[a-zA-Z]*).*/\1/p' <<<"$last_line")
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log")
  speed=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log")
  rss=$(sed -nE 's/^stat::peak_rss_mb: *([0-9]+).*/\1/p' "$log")
  found=$(find build-fuzz/findings/"$target" -type f | wc -l)
  if [ "$found" -ne 0 ] || [ "${exit_status[$target]}" -ne 0 ]; then failed=1; fi
  printf '%-16s %12s %9s %7s %8s %9s %7sMB %s\n' "$target" "${runs:-?}" "${speed:-?}" \
    "${cov:-?}" "${ft:-?}" "${corpus:-?}" "${rss:-?}" "$found"
done
if [ "$failed" -ne 0 ]; then
  echo "Findings are in build-fuzz/findings/; each target's log is in build-fuzz/logs/."
  exit 1
fi
