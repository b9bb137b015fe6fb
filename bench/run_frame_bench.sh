#!/usr/bin/env bash
# Runs the frame benchmark as a player's two-core machine would: a release
# build, Mesa's llvmpipe with two rasteriser threads, the benchmark (and the
# virtual display it starts when there is none) pinned to cores 0 and 1, or
# to the two that PELMORA_BENCH_CORES names (e.g. 6,7) on a shared machine.
# Each pass is measured in five rounds of one sweep of the view each, which
# take turns with the other passes (the table pools them), so that a
# machine whose load wanders weighs on every pass alike. Arguments go to
# the benchmark and override these, e.g. --frame_rounds=10.
set -euo pipefail
. "$(dirname "$0")/frame_build.sh"

# taskset before the display so that a virtual display runs on the same cores.
cores=${PELMORA_BENCH_CORES:-0,1}
defaults=(--frame_rounds=5)
if [ -n "${DISPLAY:-}" ]; then
  taskset -c "$cores" "$build/bench/game_frame_bench" "${defaults[@]}" "$@"
else
  taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/game_frame_bench" "${defaults[@]}" "$@"
fi
