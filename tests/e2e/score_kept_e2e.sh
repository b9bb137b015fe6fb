#!/usr/bin/env bash
# A finished game's place in the score table outlives the program however
# it ends. Two games are played to the end through real X input, the rounds
# fired at the ground so that nothing is hit and the score 0 takes a place
# in the table: after the first name is typed and entered, SIGKILL leaves
# score.top holding it; during the second name, a hang-up (SIGHUP, the
# terminal closed) ends the program with status 0 through the teardown,
# which saves the name typed so far.
# Usage: score_kept_e2e.sh <pelmora> <generated data folder> <screen_measure>
set -euo pipefail

. "$(dirname "$0")/lib.sh"
cp "$work/game/tavrel.ini" "$work/ini.before"

# First run: the name entered, then SIGKILL.
start_program
wait_for_main_menu
play_to_the_end
xdotool key Z E D Return
sleep 2
kill -KILL "$pid"
wait_for_exit
table_holds ZED || fail "the entered name was lost with the program: $(cat "$work/game/score.top")"
echo "SIGKILL after the name entry: score.top holds it"

# Second run: a hang-up while the name is being typed.
start_program
wait_for_main_menu
play_to_the_end
xdotool key H U
sleep 2
kill -HUP "$pid"
wait_for_exit
[ "$status" -eq 0 ] || fail "SIGHUP ended with status $status"
table_holds HU || fail "the hang-up lost the table: $(cat "$work/game/score.top")"
table_holds ZED || fail "the first run's entry is gone: $(cat "$work/game/score.top")"
cmp -s "$work/game/tavrel.ini" "$work/ini.before" || fail "tavrel.ini changed"
echo "SIGHUP: status 0, score.top saved"
