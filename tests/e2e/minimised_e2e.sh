#!/usr/bin/env bash
# A minimised game sleeps until an event comes; a SIGTERM or a hang-up
# (SIGHUP) must still end it at once, with status 0 through its teardown,
# score table and settings whole. The real program on an X display of its
# own, with a window manager that minimises the window as a desktop does.
# Usage: minimised_e2e.sh <pelmora> <generated data folder> <screen_measure>
set -euo pipefail

. "$(dirname "$0")/lib.sh"
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || fail "needs $tool"
done
cp "$work/game/score.top" "$work/score.before"
cp "$work/game/tavrel.ini" "$work/ini.before"

# The window manager must not stay behind on the shared display.
xvfb_pid=""
wm_pid=""
stop_display() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  cleanup
}
trap stop_display EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display_number" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display_number" ] && break
  sleep 0.1
done
[ -s "$work/display_number" ] || fail "no display of its own: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display_number")"

# Milliseconds since the epoch.
now() { date +%s%3N; }

for signal in TERM HUP; do
  start_program
  wait_for_main_menu
  # The window manager comes once the menu is measured where the program
  # put its window, and takes the window over.
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 2
  xdotool windowminimize "$window"
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^Pelmora$' >/dev/null || break
    sleep 0.2
  done
  xdotool search --onlyvisible --name '^Pelmora$' >/dev/null && fail "the window was not minimised"
  # Asleep in the queue: the main thread uses no processor time.
  sleep 2
  read -r -a before < "/proc/$pid/task/$pid/stat"
  sleep 1
  read -r -a after < "/proc/$pid/task/$pid/stat"
  ticks=$(( (after[13] + after[14]) - (before[13] + before[14]) ))
  [ "$ticks" -le 5 ] || fail "the minimised game is not waiting ($ticks ticks in a second)"
  echo "minimised, waiting for events"

  sent=$(now)
  kill -"$signal" "$pid"
  # Nothing else happens on this display: a game that waits for the next
  # event waits for good. The bound only allows for a slow teardown on a
  # busy machine.
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "SIG$signal left the minimised game running for 30 s"
  ended=$(now)
  wait_for_exit
  took=$((ended - sent))
  [ "$status" -eq 0 ] || fail "SIG$signal ended the minimised game with status $status"
  cmp -s "$work/game/score.top" "$work/score.before" || fail "score.top changed: $(cat "$work/game/score.top")"
  cmp -s "$work/game/tavrel.ini" "$work/ini.before" || fail "tavrel.ini changed"
  echo "SIG$signal while minimised: status 0 after $took ms, score.top and tavrel.ini whole"

  kill "$wm_pid" 2>/dev/null || true
  wait "$wm_pid" 2>/dev/null || true
  wm_pid=""
done
