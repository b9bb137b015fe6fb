#!/usr/bin/env bash
# Builds the game, generates the default data set and starts the game in it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
pelmora_install_packages

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
# The data target regenerates build/data whenever the generator changed.
cmake --build build -j "$(nproc)"
if [ ! -x build/pelmora ]; then
  echo "The game program is not built yet; only the data set was generated in build/data." >&2
  exit 1
fi
cd build/data
exec ../pelmora "$@"
