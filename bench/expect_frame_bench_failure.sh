#!/usr/bin/env bash
# Runs the frame benchmark with a fault put in (PELMORA_FRAME_BENCH_FAULT,
# "-" for none) and passes only when the benchmark fails and says why with
# the expected words: each of its checks must catch its fault.
#   expect_frame_bench_failure.sh <benchmark> <fault> <expected words> [benchmark arguments...]
set -uo pipefail
bench=$1 fault=$2 expected=$3
shift 3
[ "$fault" = - ] && fault=
output=$(PELMORA_FRAME_BENCH_FAULT=$fault "$bench" "$@" 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "the benchmark passed with the fault '$fault' put in:"
  tail -n 20 <<<"$output"
  exit 1
fi
if ! grep -qF -- "$expected" <<<"$output"; then
  echo "the benchmark failed (status $status) without saying: $expected"
  tail -n 40 <<<"$output"
  exit 1
fi
echo "failed as it should: $(grep -F -- "$expected" <<<"$output" | head -n 1)"
