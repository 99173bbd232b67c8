#!/usr/bin/env bash
# Builds the fuzz targets (clang, preset fuzz) and runs each for SECONDS
# (default 60) on its seed corpus. New inputs go to build/fuzz/corpus, not to
# the seeds; a crash or mismatch leaves its input in build/fuzz and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for what in convert lint real int checks; do
  mkdir -p "build/fuzz/corpus/$what"
  log="build/fuzz/$what.log"
  status=0
  build/fuzz/fuzz/fuzz_$what -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/fuzz/ "build/fuzz/corpus/$what" "fuzz/corpus/$what" >"$log" 2>&1 || status=$?
  echo "fuzz_$what, ${seconds}s:"
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|new_units_added)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$log"
    exit 1
  fi
done
