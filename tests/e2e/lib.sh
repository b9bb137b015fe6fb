# Shared steps of the scripts that drive the real program under X: a copy of
# the generated data to run in, screenshots measured, the main menu waited
# for, the client area found. Sourced with the script's own arguments:
# <pelmora> <generated data folder> <screen_measure>.

program=$(realpath "$1")
data=$(realpath "$2")
measure_tool=$(realpath "$3")

fail() {
  echo "FAIL: $*"
  exit 1
}

for tool in xdotool import; do
  command -v "$tool" >/dev/null || fail "needs $tool"
done
[ -n "${DISPLAY:-}" ] || fail "needs an X display"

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

# "<golden pixels> <mean brightness>" of a screen rectangle "x y width height".
measure() {
  import -window root -depth 8 "$work/shot.ppm"
  "$measure_tool" "$work/shot.ppm" "$@"
}

# The same of the last screenshot taken, without a new one.
measure_again() {
  "$measure_tool" "$work/shot.ppm" "$@"
}

# Starts the program in the game folder; its output goes to $work/output
# (or the file given). Its window is the one of its own process, so that a
# second copy is told apart from the first.
window=""
start_program() {
  cd "$work/game"
  "$program" >"${1:-$work/output}" 2>&1 &
  pid=$!
  cd - >/dev/null
  # Asked again until it shows: a search that meets a window going away
  # (one the program opens only for a moment) fails on its own.
  window=""
  for _ in $(seq 1 120); do
    window=$(xdotool search --onlyvisible --all --pid "$pid" --name '^Pelmora$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window: $(tail -5 "${1:-$work/output}")"
    sleep 0.5
  done
  [ -n "$window" ] || fail "no window"
  find_client_area
}

# The corner of $window's client area in $cx, $cy: the X window has no frame
# of its own.
find_client_area() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  cx=$X
  cy=$Y
}

# The main menu: golden lettering on each of its six rows.
main_menu_shown() {
  local rows=0 golden k
  for k in 0 1 2 3 4 5; do
    read -r golden _ < <(measure $((cx + 200)) $((cy + 69 + 69 * k)) 240 34)
    [ "$golden" -gt 40 ] && rows=$((rows + 1))
  done
  [ "$rows" -eq 6 ]
}

wait_for_main_menu() {
  for _ in $(seq 1 120); do
    main_menu_shown && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its main menu: $(tail -5 "$work/output")"
    sleep 1
  done
  fail "no main menu after the loading pictures"
}

# A click on the main menu's start button: the dimming over the halted game
# goes, the game is under way.
click_start() {
  read -r _ dimmed < <(measure $((cx + 20)) $((cy + 150)) 120 200)
  click_at 320 86
  sleep 3
  read -r _ playing < <(measure $((cx + 20)) $((cy + 150)) 120 200)
  [ "$playing" -gt $((dimmed * 3 / 2)) ] || fail "the game did not start ($dimmed -> $playing)"
}

# Clicks at a position of the 640 x 499 client area.
click_at() {
  xdotool mousemove $((cx + $1)) $((cy + $2))
  sleep 0.3
  xdotool click 1
}

# Waits for the program to end; its status in $status.
wait_for_exit() {
  status=0
  wait "$pid" || status=$?
  pid=""
}

# The score table after a game over: the frame dimmed behind it and the
# main-menu button's lettering at the bottom right.
game_over_table_shown() {
  local golden dimmed
  read -r golden _ < <(measure $((cx + 515)) $((cy + 469)) 105 12)
  read -r _ dimmed < <(measure $((cx + 20)) $((cy + 150)) 120 200)
  [ "$golden" -gt 20 ] && [ "$dimmed" -lt $((playing * 3 / 4)) ]
}

# From the main menu to the name entry of a game over: the bazooka's twenty
# rounds fired at the ground, so that nothing is hit and the score 0 takes a
# place in the table, then the wait until no weapon is left.
play_to_the_end() {
  click_at 320 86  # START GAME
  sleep 2
  for _ in 1 2 3 4; do
    xdotool mousemove_relative -- 0 300  # down to the ground at the player's feet
    sleep 0.3
  done
  read -r _ playing < <(measure $((cx + 20)) $((cy + 150)) 120 200)
  for round in $(seq 1 150); do
    xdotool click 1
    sleep 0.6
    if [ $((round % 5)) -eq 0 ] && game_over_table_shown; then
      sleep 1
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended during the game: $(tail -5 "$work/output")"
  done
  fail "no score table after the game"
}

# Whether score.top holds the score 0 under the name given.
table_holds() {
  grep -q "^0 $1\$" "$work/game/score.top"
}
