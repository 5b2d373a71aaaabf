#!/usr/bin/env bash
# thermal-grid's outputs, byte for byte, against a recorded run of its
# options: every case of cases.txt is run in a scratch folder and what it gave
# (exit status, stdout, stderr and every file it wrote) is compared with
# recorded.txt. A change in any byte of any output fails the case; a change
# that is meant is recorded again with --record, and the diff of recorded.txt
# shows what changed.
#
# Usage: replay_test.sh PROGRAM SOURCE_DIR SCRATCH [--record]
# Inputs: the real pictures of tests/data/realpictures, the committed assets
# and the demonstration video beside this script, linked into the scratch
# folder as in/real, in/assets and in/video.mp4, with in/short.jpg the first
# three quarters of a real picture's bytes. Outputs and texts hold the
# scratch folder's path as @SCRATCH@.
set -uo pipefail
export LC_ALL=C.UTF-8 OMP_THREAD_LIMIT=1

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 PROGRAM SOURCE_DIR SCRATCH [--record]" >&2
  exit 2
fi
program=$(realpath "$1")
source_dir=$(realpath "$2")
scratch=$3
record=${4:-}
here=$source_dir/tests/e2e/replay

rm -rf "$scratch"
mkdir -p "$scratch/in"
ln -s "$source_dir/tests/data/realpictures" "$scratch/in/real"
ln -s "$source_dir/assets" "$scratch/in/assets"
ln -s "$here/thermal-3s.mp4" "$scratch/in/video.mp4"
# A camera picture cut short, as a copy broken off mid-way leaves it.
cut_from=$source_dir/tests/data/realpictures/flir_e30bx_photovoltaic.jpg
head -c $(($(stat -c %s "$cut_from") * 3 / 4)) "$cut_from" >"$scratch/in/short.jpg"

# A text small enough to read in the record (4000 bytes) is kept whole, a larger one as
# its size and hash.
describe() {
  local label=$1 file=$2 size
  size=$(stat -c %s "$file")
  if [ "$size" -le 4000 ] && ! LC_ALL=C grep -qP '[\x00-\x08\x0b-\x1f]' "$file"; then
    echo "$label:"
    sed "s|$scratch|@SCRATCH@|g; s/^/  | /" "$file"
  elif [ "${label%% *}" = file ]; then
    echo "$label: $size bytes, sha256 $(sha256sum <"$file" | cut -c1-64)"
  else
    echo "$label: $size bytes, sha256 $(sed "s|$scratch|@SCRATCH@|g" "$file" | sha256sum | cut -c1-64)"
  fi
}

run_case() {
  local name=$1 arguments=$2 work=$scratch/cases/$1
  mkdir -p "$work"
  ln -s "$scratch/in" "$work/in"
  local status
  (cd "$work" && eval "\"$program\" $arguments" >"$scratch/stdout" 2>"$scratch/stderr")
  status=$?
  echo "== $name: thermal-grid $arguments"
  echo "exit: $status"
  describe stdout "$scratch/stdout"
  describe stderr "$scratch/stderr"
  (cd "$work" && find . -path ./in -prune -o -type f -print | LC_ALL=C sort) | while read -r file; do
    describe "file ${file#./}" "$work/$file"
  done
}

actual=$scratch/actual.txt
while IFS=$'\t' read -r name arguments; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  run_case "$name" "$arguments"
done <"$here/cases.txt" >"$actual"

if [ "$record" = --record ]; then
  cp "$actual" "$here/recorded.txt"
  echo "recorded $(grep -c '^== ' "$actual") cases into $here/recorded.txt"
  exit 0
fi
if diff -u "$here/recorded.txt" "$actual"; then
  echo "PASS: $(grep -c '^== ' "$actual") cases as recorded"
  exit 0
fi
echo "FAIL: the outputs above differ from the recorded run (- recorded, + now)"
exit 1
