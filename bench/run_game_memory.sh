#!/usr/bin/env bash
# The running game's resident memory at 1280 x 1024: the real program from a
# release build, fullscreen on a virtual screen of that size (Mesa's
# llvmpipe), read from /proc once the main menu is up and again a few
# seconds into a game started from it. Always runs its own Xvfb, so that the
# screen has that size whatever display there is.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${PELMORA_MEMORY_ON_XVFB:-}" ]; then
  . tools/setup.sh
  pelmora_install_packages
  build=build-release
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELMORA_TESTS=OFF >/dev/null
  cmake --build "$build" -j 4 --target pelmora data
  PELMORA_MEMORY_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$(realpath "$build")"
fi

build=$1
# The game folder, the cleanup, start_program; no screenshots are measured here.
. tests/e2e/lib.sh "$build/pelmora" "$build/data" /dev/null
sed -i 's/^Fullscreen=.*/Fullscreen=1/; s/^Resolution=.*/Resolution=0/' "$work/game/tavrel.ini"

resident() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }

export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
start_program

# The splash, the load and the five loading pictures: the menu is up once
# the memory has stood still for three seconds after the pictures' time.
sleep 12
last=0
still=0
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || { echo "the program ended: $(tail -5 "$work/output")"; exit 1; }
  now=$(resident)
  if [ "$now" -eq "$last" ]; then still=$((still + 1)); else still=0; fi
  last=$now
  [ "$still" -ge 3 ] && break
  sleep 1
done
menu=$(resident)

# Start: the first row of the main menu, the 640 x 499 picture scaled to the screen.
xdotool mousemove 640 176
sleep 0.3
xdotool click 1
sleep 8
kill -0 "$pid" 2>/dev/null || { echo "the program ended: $(tail -5 "$work/output")"; exit 1; }
game=$(resident)
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
xdotool key alt+x
wait_for_exit

echo "resident memory at 1280x1024: main menu ${menu} kB, in a game ${game} kB, peak ${peak} kB"
