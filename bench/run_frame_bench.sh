#!/usr/bin/env bash
# Runs the frame benchmark as a player's two-core machine would: a release
# build, Mesa's llvmpipe with two rasteriser threads, the benchmark (and the
# virtual display it starts when there is none) pinned to cores 0 and 1, or
# to the two that PELMORA_BENCH_CORES names (e.g. 6,7) on a shared machine.
# Arguments go to the benchmark, e.g. --benchmark_min_time=5.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
pelmora_install_packages

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 --target game_frame_bench

cores=${PELMORA_BENCH_CORES:-0,1}
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy
bench=("$build/bench/game_frame_bench" "$@")
if [ -n "${DISPLAY:-}" ]; then
  taskset -c "$cores" "${bench[@]}"
else
  taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x1024x24" "${bench[@]}"
fi
