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

for tool in xdotool xwininfo import; do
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

# Starts the program in the game folder; its output goes to $work/output.
window=""
start_program() {
  cd "$work/game"
  "$program" >"$work/output" 2>&1 &
  pid=$!
  cd - >/dev/null
  # Asked again until it shows: a search that meets a window going away
  # (one the program opens only for a moment) fails on its own.
  window=""
  for _ in $(seq 1 120); do
    window=$(xdotool search --onlyvisible --name '^Pelmora$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window: $(tail -5 "$work/output")"
    sleep 0.5
  done
  [ -n "$window" ] || fail "no window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  cx=$X  # the client area's corner: the X window has no frame of its own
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
