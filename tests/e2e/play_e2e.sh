#!/usr/bin/env bash
# The real program under X, driven by real input: it starts in a copy of the
# generated data, the main menu follows the loading pictures, a click on the
# start button starts a game, F5 goes fullscreen and back, Alt+X ends it with
# status 0; a second run ended by SIGTERM during play exits cleanly and
# leaves the score table and the settings whole.
# Usage: play_e2e.sh <pelmora> <generated data folder> <screen_measure>
set -euo pipefail
program=$(realpath "$1")
data=$(realpath "$2")
measure_tool=$(realpath "$3")

. "$(dirname "$0")/lib.sh"
cp "$work/game/score.top" "$work/score.before"
cp "$work/game/tavrel.ini" "$work/ini.before"

start_game() {
  start_program
  wait_for_main_menu
}

# First run: menu, start, fullscreen and back, Alt+X.
start_game
echo "main menu shown"
click_start
echo "game started"
read -r _ outside < <(measure 0 0 100 100)
[ "$outside" -lt 5 ] || fail "the screen's corner is covered while windowed"
xdotool key F5
sleep 4
read -r _ outside < <(measure 0 0 100 100)
[ "$outside" -gt 20 ] || fail "F5 did not go fullscreen"
echo "fullscreen"
xdotool key F5
sleep 4
read -r _ outside < <(measure 0 0 100 100)
[ "$outside" -lt 5 ] || fail "F5 did not go back to the window"
echo "windowed again"
xdotool key alt+x
wait_for_exit
[ "$status" -eq 0 ] || fail "Alt+X ended with status $status"
# A game cut short is no finished game: the table is written back as it
# was, with no temporary file left beside it.
cmp -s "$work/game/score.top" "$work/score.before" || fail "Alt+X changed score.top: $(cat "$work/game/score.top")"
[ ! -e "$work/game/score.top.new" ] || fail "Alt+X left score.top.new behind"
echo "Alt+X: status 0, score.top as it was"

# Second run: SIGTERM during play.
cp "$work/game/score.top" "$work/score.first"
start_game
click_start
kill -TERM "$pid"
wait_for_exit
[ "$status" -eq 0 ] || fail "SIGTERM ended with status $status"
cmp -s "$work/game/score.top" "$work/score.first" || fail "score.top changed: $(cat "$work/game/score.top")"
cmp -s "$work/game/tavrel.ini" "$work/ini.before" || fail "tavrel.ini changed"
echo "SIGTERM: status 0, score.top and tavrel.ini whole"
