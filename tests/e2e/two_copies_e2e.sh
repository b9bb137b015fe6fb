#!/usr/bin/env bash
# Two copies of the game in one data folder, as two players on one machine
# run them: both start on the same table, each plays a game to its end and
# enters a name, then both are closed. score.top keeps both names, however
# the saves of the two fell.
# Usage: two_copies_e2e.sh <pelmora> <generated data folder> <screen_measure>
set -euo pipefail

. "$(dirname "$0")/lib.sh"

other=""
trap '[ -n "$other" ] && kill -KILL "$other" 2>/dev/null; cleanup' EXIT

# Both copies are up before either saves.
start_program "$work/output.first"
first_pid=$pid first_window=$window
start_program "$work/output.second"
second_pid=$pid second_window=$window
other=$first_pid

# Makes the copy given ("first" or "second") the one the steps act on.
use_copy() {
  if [ "$1" = first ]; then
    pid=$first_pid window=$first_window other=$second_pid
  else
    pid=$second_pid window=$second_window other=$first_pid
  fi
  find_client_area
  # No window manager gives the keyboard to the window clicked: it goes
  # where it is set.
  xdotool mousemove $((cx + 320)) $((cy + 250)) windowfocus "$window"
  sleep 0.5
}

use_copy first
wait_for_main_menu
use_copy second
wait_for_main_menu
# Side by side once their menus show (the game places its window anew when
# it sets its display mode).
xdotool windowmove "$first_window" 0 0
xdotool windowmove "$second_window" 640 0
sleep 1
eval "$(xdotool getwindowgeometry --shell "$first_window")"
[ "$X" -eq 0 ] && [ "$Y" -eq 0 ] || fail "the first window stays at $X,$Y"

use_copy first
play_to_the_end
xdotool key Z E D Return
sleep 2
table_holds ZED || fail "the first copy's name was not saved: $(cat "$work/game/score.top")"
echo "first copy: ZED entered"

use_copy second
play_to_the_end
xdotool key H U Return
sleep 2
table_holds HU || fail "the second copy's name was not saved: $(cat "$work/game/score.top")"
table_holds ZED || fail "the second copy's save dropped the first's name: $(cat "$work/game/score.top")"
echo "second copy: HU entered beside ZED"

for copy in first second; do
  use_copy "$copy"
  xdotool key alt+x
  wait_for_exit
  [ "$status" -eq 0 ] || fail "the $copy copy ended with status $status"
done
other=""
table_holds ZED && table_holds HU || fail "a name was lost at the end: $(cat "$work/game/score.top")"
[ "$(grep -c . "$work/game/score.top")" -eq 12 ] || fail "entries doubled or lost: $(cat "$work/game/score.top")"
ls "$work/game" | grep -q '\.new$' && fail "a temporary file was left: $(ls "$work/game")"
echo "both closed: score.top holds both names and the ten it had"
echo "PASS"
