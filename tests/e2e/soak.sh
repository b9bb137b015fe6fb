#!/usr/bin/env bash
# Plays the real program unattended for a while, as a restless player would:
# turning, firing, changing weapons, pausing, going back to the menu and
# starting new games, typing names into the score table. Samples the game's
# resident memory every 30 seconds and, at the end, closes it with Alt+X.
# Fails on a non-zero exit status or any sanitizer report; prints the memory
# samples and fails when memory still grows after the first third of the run.
# Not part of CI (it runs for half an hour by default).
# Usage: soak.sh <pelmora> <generated data folder> <screen_measure> [minutes]
set -euo pipefail
program=$(realpath "$1")
data=$(realpath "$2")
measure_tool=$(realpath "$3")
minutes=${4:-30}

. "$(dirname "$0")/lib.sh"

start_program
wait_for_main_menu
click_at 320 86  # start

samples=()
started=$(date +%s)
next_sample=$started
next_new_game=$((started + 150))
end=$((started + minutes * 60))
round=0
while [ "$(date +%s)" -lt "$end" ]; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended: $(tail -20 "$work/output")"
  round=$((round + 1))
  # Turn and fire; a weapon now and then; a pause and a resume.
  xdotool mousemove_relative -- $((RANDOM % 121 - 60)) $((RANDOM % 61 - 30))
  xdotool click 1
  case $((round % 23)) in
    5) xdotool key 1 ;;
    11) xdotool key 2 ;;
    17) xdotool key 3 ;;
    20) xdotool key Escape; sleep 0.5; xdotool key Escape ;;
  esac
  [ $((round % 37)) -eq 0 ] && { xdotool click 3; sleep 0.5; xdotool click 3; }
  [ $((round % 41)) -eq 0 ] && { xdotool mousedown 1; sleep 2; xdotool mouseup 1; }
  sleep 0.4
  now=$(date +%s)
  if [ "$now" -ge "$next_new_game" ]; then
    # Whatever screen is up (play, pause, game over, the name entry): a name
    # typed, then the main menu and a new game.
    xdotool key Escape
    sleep 0.5
    xdotool type --delay 100 "SOAK"
    xdotool key Return
    click_at 570 475  # main menu
    sleep 1
    click_at 320 86   # start
    next_new_game=$((now + 150))
  fi
  if [ "$now" -ge "$next_sample" ]; then
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    samples+=("$rss")
    echo "$(( (now - started) / 60 )) min $(( (now - started) % 60 )) s: ${rss} kB"
    next_sample=$((now + 30))
  fi
done

xdotool key alt+x
wait_for_exit
grep -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/output" && fail "sanitizer report"
[ "$status" -eq 0 ] || fail "Alt+X ended with status $status"

# Flat after the first third: no later sample more than 5% above the
# largest of the first third.
count=${#samples[@]}
third=$((count / 3))
[ "$third" -gt 0 ] || fail "too short a run to judge the memory"
early=0
for ((i = 0; i < third; i++)); do [ "${samples[i]}" -gt "$early" ] && early=${samples[i]}; done
late=0
for ((i = third; i < count; i++)); do [ "${samples[i]}" -gt "$late" ] && late=${samples[i]}; done
echo "resident memory: largest ${early} kB in the first third, ${late} kB after"
[ "$late" -le $((early * 105 / 100)) ] || fail "memory grew after the first third"
echo "soak: ${minutes} minutes, status 0, no sanitizer report"
