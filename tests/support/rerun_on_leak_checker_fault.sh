#!/usr/bin/env bash
# Runs a suite drawing through Mesa (or a script driving the real program)
# under the leak checker, and runs it once more when it failed only because
# the checker itself crashed: its stop-the-world tracer now and then dies at
# a process's exit ("LeakSanitizer has encountered a fatal error",
# google/sanitizers#1353) after everything passed. Any other failure is
# returned as it is, at once.
# Usage: rerun_on_leak_checker_fault.sh <suite> [arguments...]
set -uo pipefail

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Whether the failed run logged in $1 failed only through the checker.
checker_crashed() {
  grep -q "LeakSanitizer has encountered a fatal error" "$1" || return 1
  ! grep -q "\[  FAILED  \]\|ERROR: AddressSanitizer\|runtime error:" "$1"
}

for attempt in 1 2; do
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] && exit 0
  checker_crashed "$log" || exit "$status"
  [ "$attempt" -eq 1 ] && echo "rerun_on_leak_checker_fault: the leak checker crashed; running the suite once more"
done
exit "$status"
