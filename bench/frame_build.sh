# Shared steps of the frame scripts, sourced: the packages, the frame
# benchmark built in build-release ($build), Mesa's llvmpipe with two
# rasteriser threads, and on_display, which runs a command on the display
# there is or else on a virtual one.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. tools/setup.sh
pelmora_install_packages

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 --target game_frame_bench

export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy

on_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}
