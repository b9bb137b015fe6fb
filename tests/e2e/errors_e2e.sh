#!/usr/bin/env bash
# The real program where starting goes wrong: without a display or with one
# that cannot be reached it says so in one line and ends at once with an
# error; a start-up that fails shows its box on standard error and ends with
# an error; from a folder without the data set it shows a box naming the folder
# and how to start, ends with an error and writes nothing; a damaged mesh and
# picture are named while the game still starts; a garbage settings file
# still finds the sound pack; pipes, devices and folders in place of the
# game's files, a missing texture, an over-long path and settings beyond
# their range are each named with their real reason, at once, and the game
# goes on; in a folder that cannot be written the failed save of the score
# table is named.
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

# The box on the screen. SDL names it in UTF-8 alone, which xdotool may not
# read; then it is the one window beside the root.
find_box() {
  local root
  xdotool search --onlyvisible --name '^Pelmora$' 2>/dev/null | head -1 | grep . && return
  root=$(xdotool search --maxdepth 0 --name '' | head -1)
  xdotool search --onlyvisible --maxdepth 1 --classname '' | grep -vx "$root" | head -1 | grep .
}

# From a folder without the data set: a box where one can be shown (Return
# answers it), its text on standard error in any case, then the end.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec "$program" >/dev/null 2>"$work/errors") &
pid=$!
for _ in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || break
  box=$(find_box) || true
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

# Runs the game to its main menu and out again with Alt+X; its output in
# $work/output. Whatever stands in the place of its files, it reaches the
# menu as quickly as ever and ends with status 0.
run_to_the_menu_and_out() {
  start_program
  wait_for_main_menu
  xdotool key alt+x
  wait_for_exit
  [ "$status" -eq 0 ] || fail "$1: the game ended with status $status: $(cat "$work/output")"
}

said() {
  grep -qF -- "$2" "$work/output" || fail "$1: not said: $2
$(cat "$work/output")"
}

# Puts back the generated files a run replaced.
restore() {
  for name in "$@"; do
    rm -rf "${work:?}/game/$name" "$work/game/$name.fifo"
    cp "$data/$name" "$work/game/$name"
  done
}

# Names that lead to no file (a named pipe, a link to an endless device) in
# place of the settings, the score table, the music and a mesh, and a
# missing texture: each is refused at once with a line naming it, and the
# game goes on as for a missing file. Pipe and device change places in the
# second run.
cp "$work/game/score.top" "$work/score.before"
pipe="The name is a named pipe, not a file."
device="The name is a device, not a file."
for run in 1 2; do
  rm -f "$work/game/tavrel.ini" "$work/game/score.top" "$work/game/music.ogg" "$work/game/Meshes/boom.x"
  if [ "$run" -eq 1 ]; then
    mkfifo "$work/game/tavrel.ini" "$work/game/music.ogg"
    ln -s /dev/zero "$work/game/score.top"
    ln -s /dev/zero "$work/game/Meshes/boom.x"
    first=$pipe second=$device
  else
    mkfifo "$work/game/score.top" "$work/game/Meshes/boom.x"
    ln -s /dev/zero "$work/game/tavrel.ini"
    ln -s /dev/urandom "$work/game/music.ogg"
    first=$device second=$pipe
  fi
  rm -f "$work/game/Textures/mdl_fur.tga"
  run_to_the_menu_and_out "no files, run $run"
  said "run $run" "pelmora: ./tavrel.ini: cannot open: $first The defaults are used."
  said "run $run" "pelmora: music.ogg: cannot open: $first"
  said "run $run" "pelmora: ./score.top: cannot open: $second"
  said "run $run" "pelmora: ./Meshes/boom.x: cannot open: $second"
  said "run $run" "Could not save ./score.top: $second"
  said "run $run" "pelmora: ./Textures/mdl_fur.tga: cannot open: The system cannot find the file specified. (tried ./Textures/mdl_fur.dds in its place: cannot open: The system cannot find the file specified.)"
  grep -q "mdl_fur.dds: cannot open" "$work/output" && fail "run $run: the fallback is named alone: $(cat "$work/output")"
  if [ "$run" -eq 1 ]; then
    [ -p "$work/game/tavrel.ini" ] && [ -L "$work/game/score.top" ] || fail "run 1: the names were replaced"
  else
    [ -L "$work/game/tavrel.ini" ] && [ -p "$work/game/score.top" ] || fail "run 2: the names were replaced"
  fi
  echo "no files, run $run: $(grep -cE 'cannot open|Could not save' "$work/output") lines, each naming its file"
done
rm -f "$work/game/Meshes/boom.x"
cp "$data/Meshes/boom.x" "$work/game/Meshes/boom.x"
cp "$data/Textures/mdl_fur.tga" "$work/game/Textures/mdl_fur.tga"
restore tavrel.ini music.ogg
rm -f "$work/game/score.top"
cp "$work/score.before" "$work/game/score.top"

# A folder in place of the score table, an over-long sound path and values
# beyond their range in the settings: each said once, with its real reason.
rm "$work/game/score.top"
mkdir "$work/game/score.top"
long=$(printf 'x%.0s' $(seq 1 255))  # the longest value a setting holds
printf '[Game]\nDifficulty=5\nsound=1\nmusic=1\n[Sound]\npath=%s\nchannel=100000\nmusic=music.ogg\nmusic_volume=5\n' \
  "$long" >"$work/game/tavrel.ini"
run_to_the_menu_and_out "folder and long path"
folder_text="An operation is not supported on a directory."
said "folder" "pelmora: ./score.top: cannot open: $folder_text"
said "folder" "Could not save ./score.top: $folder_text"
said "long path" "pelmora: ${long}hdr: cannot open: The filename or extension is too long."
said "long path" "pelmora: ${long}rus: cannot open: The filename or extension is too long."
said "range" "./tavrel.ini: [Game] Difficulty=5 is not a number from 0 to 1; 1 is used"
said "range" "./tavrel.ini: [Sound] channel=100000 is not a number from 1 to 256; 256 is used"
said "range" "./tavrel.ini: [Sound] music_volume=5 is not a number from 0 to 1; 1 is used"
[ "$(grep -c 'is not a number' "$work/output")" -eq 3 ] || fail "range: not once each: $(cat "$work/output")"
[ -d "$work/game/score.top" ] || fail "the folder was replaced"
echo "folder, long path, ranges: $(grep -cE 'cannot open|Could not save|is not a number' "$work/output") lines"

# A folder in place of the settings.
rm -f "$work/game/tavrel.ini"
mkdir "$work/game/tavrel.ini"
rmdir "$work/game/score.top"
cp "$work/score.before" "$work/game/score.top"
run_to_the_menu_and_out "settings folder"
said "settings folder" "pelmora: ./tavrel.ini: cannot open: $folder_text The defaults are used."
rmdir "$work/game/tavrel.ini"
restore tavrel.ini
echo "settings folder: $(grep 'tavrel.ini' "$work/output")"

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
