#!/usr/bin/env bash
# The real program under X, driven by real input: it starts in a copy of the
# generated data, the main menu follows the loading pictures, a click on the
# start button starts a game, F5 goes fullscreen and back, Alt+X ends it with
# status 0; a second run ended by SIGTERM during play exits cleanly and
# leaves the score table and the settings whole.
# Usage: play_e2e.sh <pelmora> <generated data folder> <screen_measure>
set -euo pipefail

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

# Third run: settings that ask for fullscreen at 800 x 600 on this desktop.
# The game switches after its loading pictures; the mode's 4:3 picture
# fills the desktop's width, 1.6 desktop pixels a pixel, with black bars
# above and below where the desktop is taller, and the menus, laid out for
# 800 x 600, lie within it.
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
if [ "$screen_w" -eq 1280 ] && [ "$screen_h" -eq 1024 ]; then
  sed -i 's/^Resolution=.*/Resolution=1/; s/^Fullscreen=.*/Fullscreen=1/' "$work/game/tavrel.ini"
  # A row of the main menu at 800 x 600 is 138 desktop pixels below the last.
  mode_menu_shown() {
    local rows=0 golden k
    for k in 0 1 2 3 4 5; do
      read -r golden _ < <(measure 400 $((32 + 138 + 138 * k)) 480 69)
      [ "$golden" -gt 40 ] && rows=$((rows + 1))
    done
    [ "$rows" -eq 6 ]
  }
  start_program
  shown=0
  for _ in $(seq 1 120); do
    if mode_menu_shown; then shown=1; break; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its fullscreen menu: $(tail -5 "$work/output")"
    sleep 1
  done
  [ "$shown" -eq 1 ] || fail "no main menu laid out for 800 x 600 within the fullscreen picture"
  read -r _ top_bar < <(measure 0 0 1280 32)
  read -r _ bottom_bar < <(measure 0 992 1280 32)
  read -r _ picture < <(measure 0 32 1280 960)
  [ "$top_bar" -lt 3 ] && [ "$bottom_bar" -lt 3 ] && [ "$picture" -gt 20 ] ||
    fail "no picture between black bars ($top_bar, $picture, $bottom_bar)"
  echo "fullscreen 800 x 600: the main menu within the picture, bars above and below"
  read -r _ dimmed < <(measure 40 332 240 400)
  xdotool mousemove 640 $((32 + 172))  # START GAME's middle, mode row 107
  sleep 0.3
  xdotool click 1
  sleep 3
  read -r _ playing < <(measure 40 332 240 400)
  [ "$playing" -gt $((dimmed * 3 / 2)) ] || fail "a click on START in fullscreen did not start the game ($dimmed -> $playing)"
  echo "fullscreen 800 x 600: START clicked, the game started"
  xdotool key alt+x
  wait_for_exit
  [ "$status" -eq 0 ] || fail "Alt+X in fullscreen ended with status $status"
else
  echo "fullscreen 800 x 600: skipped on a ${screen_w}x${screen_h} display"
fi
