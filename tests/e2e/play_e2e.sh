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
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 1; }
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done

work=$(mktemp -d /tmp/pelmora_e2e_XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/game"
for entry in "$data"/*; do
  if [ -d "$entry" ]; then ln -s "$entry" "$work/game/"; else cp "$entry" "$work/game/"; fi
done
cp "$work/game/score.top" "$work/score.before"
cp "$work/game/tavrel.ini" "$work/ini.before"

fail() {
  echo "FAIL: $*"
  exit 1
}

# "<golden pixels> <mean brightness>" of a screen rectangle "x y width height".
measure() {
  import -window root -depth 8 "$work/shot.ppm"
  "$measure_tool" "$work/shot.ppm" "$@"
}

# The client area's top-left corner on the screen (the window has no frame
# without a window manager, or the frame is outside the X window).
window=""
client_origin() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  cx=$X
  cy=$Y
}

start_game() {
  cd "$work/game"
  "$program" &
  pid=$!
  cd - >/dev/null
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pelmora$' | head -1) || fail "no window"
  client_origin
  # The main menu: golden text on each of its six rows.
  for _ in $(seq 1 90); do
    rows=0
    for k in 0 1 2 3 4 5; do
      read -r golden _ < <(measure $((cx + 200)) $((cy + 69 + 69 * k)) 240 34)
      [ "$golden" -gt 40 ] && rows=$((rows + 1))
    done
    [ "$rows" -eq 6 ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its main menu"
    sleep 1
  done
  fail "no main menu after the loading pictures"
}

click_start() {
  read -r _ dimmed < <(measure $((cx + 20)) $((cy + 150)) 120 200)
  xdotool mousemove $((cx + 320)) $((cy + 86))
  sleep 0.5
  xdotool click 1
  sleep 3
  read -r _ playing < <(measure $((cx + 20)) $((cy + 150)) 120 200)
  # The dimming over the halted game is gone.
  [ "$playing" -gt $((dimmed * 3 / 2)) ] || fail "the game did not start ($dimmed -> $playing)"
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
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "Alt+X ended with status $status"
echo "Alt+X: status 0"

# Second run: SIGTERM during play.
cp "$work/game/score.top" "$work/score.first"
start_game
click_start
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "SIGTERM ended with status $status"
cmp -s "$work/game/score.top" "$work/score.first" || fail "score.top changed: $(cat "$work/game/score.top")"
cmp -s "$work/game/tavrel.ini" "$work/ini.before" || fail "tavrel.ini changed"
echo "SIGTERM: status 0, score.top and tavrel.ini whole"
