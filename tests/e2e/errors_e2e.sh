#!/usr/bin/env bash
# The real program where starting goes wrong: without a display or with one
# that cannot be reached it says so in one line and ends at once with an
# error; a start-up that fails shows its box on standard error and ends with
# an error; from a folder without the data set it shows a box naming the folder
# and how to start, ends with an error and writes nothing; a damaged mesh and
# picture are named while the game still starts; a garbage settings file
# still finds the sound pack; in a folder that cannot be written the failed
# save of the score table is named.
# Usage: errors_e2e.sh <pelmora> <generated data folder> <screen_measure>
set -euo pipefail

. "$(dirname "$0")/lib.sh"

# Runs the program in the folder given, at most 20 seconds, without the
# variables given; its status in $status, its standard error in $work/errors.
run_without() {
  local folder=$1
  shift
  status=0
  (cd "$folder" && env -u SDL_VIDEODRIVER "$@" timeout 20 "$program" >/dev/null 2>"$work/errors") || status=$?
}

one_line_and_error() {
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$1: status $status"
  [ "$(wc -l <"$work/errors")" -eq 1 ] || fail "$1: not one line: $(cat "$work/errors")"
  grep -q "$2" "$work/errors" || fail "$1: $(cat "$work/errors")"
}

files_before=$(ls -A "$work/game")
run_without "$work/game" -u DISPLAY -u WAYLAND_DISPLAY
one_line_and_error "no display" "no display found: neither DISPLAY nor WAYLAND_DISPLAY is set"
echo "no display: $(cat "$work/errors")"
run_without "$work/game" -u WAYLAND_DISPLAY DISPLAY=:9876
one_line_and_error "unreachable display" "no display found: cannot open DISPLAY=:9876"
echo "unreachable display: $(cat "$work/errors")"
# A start-up that fails (a video driver without OpenGL): its box on standard error, an error status.
status=0
(cd "$work/game" && SDL_VIDEODRIVER=dummy timeout 20 "$program" >/dev/null 2>"$work/errors") || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "failed start-up: status $status"
grep -q "This sample will now exit." "$work/errors" || fail "failed start-up: $(cat "$work/errors")"
echo "failed start-up: status $status, its box on standard error"
[ "$(ls -A "$work/game")" = "$files_before" ] || fail "files were written by a start-up that failed"

# From a folder without the data set: a box where one can be shown (Return
# answers it), its text on standard error in any case, then the end.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec "$program" >/dev/null 2>"$work/errors") &
pid=$!
for _ in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || break
  # SDL names its box in UTF-8 only, which xdotool's name search cannot read.
  box=$(xwininfo -root -tree | awk '$2 == "\"Pelmora\":" { print $1; exit }') || true
  if [ -n "$box" ]; then
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.5
    xdotool key Return
  fi
  sleep 0.5
done
kill -0 "$pid" 2>/dev/null && fail "outside the data folder: still running after 20 seconds"
wait_for_exit
[ "$status" -ne 0 ] || fail "outside the data folder: status 0"
grep -q "data was not found in $work/elsewhere" "$work/errors" || fail "no folder named: $(cat "$work/errors")"
grep -q "./play.sh" "$work/errors" || fail "no way to start named: $(cat "$work/errors")"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files left outside the data folder: $(ls -A "$work/elsewhere")"
echo "outside the data folder: status $status, nothing written"

# A truncated mesh and a truncated picture: named once each, the game starts.
for folder in Meshes Textures; do
  rm "$work/game/$folder"
  cp -r "$data/$folder" "$work/game/$folder"
done
head -c 300 "$data/Meshes/boom.x" >"$work/game/Meshes/boom.x"
head -c 100 "$data/Textures/a000.tga" >"$work/game/Textures/a000.tga"
printf '\001\000garbage\377\n[Ga' >"$work/game/tavrel.ini"
start_program
wait_for_main_menu
xdotool key alt+x
wait_for_exit
[ "$status" -eq 0 ] || fail "the damaged game ended with status $status"
[ "$(grep -c 'Meshes/boom.x: malformed at byte' "$work/output")" -eq 1 ] || fail "mesh: $(cat "$work/output")"
[ "$(grep -c 'Textures/a000.tga: not a picture' "$work/output")" -eq 1 ] || fail "picture: $(cat "$work/output")"
echo "damaged files named: $(grep -E 'boom.x|a000.tga' "$work/output" | tr '\n' ' ')"
# The garbage settings lost the sound section: the data set's pack and music are still found.
! grep -qiE 'hdr|rus|music' "$work/output" || fail "sound files not found: $(cat "$work/output")"
echo "garbage settings: the sound pack and music were found"

# A folder that cannot be written: the failed save is named, the game ends normally.
if [ "$(id -u)" -eq 0 ]; then
  chattr +i "$work/game" 2>/dev/null || { echo "SKIP read-only folder: no immutable folders here"; exit 0; }
  trap 'chattr -i "$work/game"; cleanup' EXIT
else
  chmod a-w "$work/game"
  trap 'chmod u+w "$work/game"; cleanup' EXIT
fi
cp "$work/game/score.top" "$work/score.before"
start_program
wait_for_main_menu
xdotool key alt+x
wait_for_exit
[ "$status" -eq 0 ] || fail "the read-only game ended with status $status"
grep -q '^Could not save ./score.top: ' "$work/output" || fail "the failed save is not named: $(cat "$work/output")"
cmp -s "$work/game/score.top" "$work/score.before" || fail "score.top changed"
echo "read-only folder: $(grep 'Could not save' "$work/output")"
echo "PASS"
