#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Starts a virtual display when there is none.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
pelmora_install_packages

jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"

# Mesa's software rasteriser, no sound card needed.
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
# The rasteriser draws on the calling thread: the render suites run one at a
# time and leave the other cores to the unit suites beside them.
export LP_NUM_THREADS=0
ctest_command=(ctest --test-dir build-test --output-on-failure -j "$jobs" "$@")
if [ -n "${DISPLAY:-}" ]; then
  "${ctest_command[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "${ctest_command[@]}"
fi
