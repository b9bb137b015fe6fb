#!/usr/bin/env bash
# Plays the real program unattended for a while, as a restless player would:
# turning, firing, changing weapons, pausing. A game that has gone on for
# 90 seconds is ended by spending the ammunition at the awning. After each
# game the player types a name into the score table, goes back to the main
# menu and starts a new game. Each step is checked on screen (a screenshot
# every round): the end of the game, the main menu, the new game under way,
# the typed name in the table (every score places while the table has
# fewer than fifteen rows). At the end Alt+X closes the program and
# score.top must hold the last name typed and no row left nameless.
# The game's resident memory is sampled every 30 seconds; the last sample
# may exceed the first of the second game by the allowed growth.
# Fails on a non-zero exit status or any sanitizer report.
# Not part of CI (it runs for half an hour by default).
# Usage: soak.sh <pelmora> <generated data folder> <screen_measure> [minutes] [allowed growth in MB]
# The build is the one the program comes from. The release build's bound
# means something (e.g. 4 MB over 30 minutes):
#   soak.sh build-release/pelmora build-release/data build-test/screen_measure 30 4
# A sanitizer build holds freed memory back in quarantine and its reports
# are the point of running it; give it a loose bound.
set -euo pipefail
minutes=${4:-30}
allowed_mb=${5:-4}

. "$(dirname "$0")/lib.sh"

initial_rows=$(grep -c . "$work/game/score.top" || true)
defaults=$(awk '{print $2}' "$work/game/score.top")

start_program
wait_for_main_menu
click_start
echo "game 1 started"

# The score table's page: its golden title and header row.
table_shown() {
  local title header
  read -r title _ < <(measure $((cx + 260)) $((cy + 36)) 120 22)
  read -r header _ < <(measure_again $((cx + 40)) $((cy + 68)) 560 22)
  [ "$title" -gt 50 ] && [ "$header" -gt 1000 ]
}

# Mean brightness of the start of each row's name cell on the last screenshot.
name_cells() {
  local k
  for k in $(seq 0 14); do
    read -r _ mean < <(measure_again $((cx + 152)) $((cy + 95 + 24 * k)) 100 12)
    echo "$mean"
  done
}

# The world's brightness on a rectangle at the left while the game is seen
# going; the dimming of a halted game takes it below two thirds.
lit=0
world_brightness() {
  local mean
  read -r _ mean < <(measure $((cx + 20)) $((cy + 150)) 120 200)
  echo "$mean"
}
# One screenshot: true while the game is seen going (the view turns a
# little between two of them), false once it is dimmed twice in a row.
playing() {
  local now
  now=$(world_brightness)
  if [ "$now" -lt $((lit * 2 / 3)) ]; then
    sleep 1
    now=$(world_brightness)
    [ "$now" -lt $((lit * 2 / 3)) ] && return 1
  fi
  lit=$now
}

# Looks straight up at the awning, where no shot scores or earns, and
# spends the ammunition, each gun as it comes, until the game ends, for at
# most two minutes. False when the game is still going then.
spend_ammunition() {
  local deadline shot=0
  for _ in $(seq 1 8); do
    xdotool mousemove_relative -- 0 -150
    sleep 0.1
  done
  sleep 0.5
  lit=$(world_brightness)
  deadline=$(($(date +%s) + 120))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(tail -20 "$work/output")"
    shot=$((shot + 1))
    # Held for the machine gun's bursts, one shot of the others.
    xdotool mousedown 1
    sleep 0.5
    xdotool mouseup 1
    sleep 0.1
    [ $((shot % 4)) -eq 0 ] && ! playing && return 0
  done
  return 1
}

names=()
# After a game ended: a name typed when the table asks for one (every score
# places while the table has fewer than fifteen rows), then the next game
# from the main menu. A game still going is paused first.
next_game() {
  local ended=$1
  sleep 1
  if table_shown; then
    local name="SOAK$((${#names[@]} + 1))" before after k rose=0
    mapfile -t before < <(name_cells)
    xdotool type --delay 100 "$name"
    xdotool key Return
    sleep 0.5
    table_shown || fail "the score table went away on typing $name"
    mapfile -t after < <(name_cells)
    for k in "${!before[@]}"; do
      [ "${after[k]}" -ge $((before[k] + 6)) ] && rose=1
    done
    [ "$rose" -eq 1 ] || fail "the typed name $name does not show in the table (name cells ${before[*]} -> ${after[*]})"
    names+=("$name")
    echo "name $name stored"
  elif [ "$ended" -eq 1 ] && [ $((initial_rows + ${#names[@]})) -lt 15 ]; then
    fail "the game ended without the name entry though every score places"
  fi
  # The table, the pause and the game-over picture have a main menu button.
  [ "$ended" -eq 1 ] || { xdotool key Escape; sleep 0.5; }
  click_at 570 475  # main menu
  sleep 1
  main_menu_shown || fail "no main menu"
  click_start
  lit=$(world_brightness)
}

samples=()
started=$(date +%s)
next_sample=$started
force_end=$((started + 90))
end=$((started + minutes * 60))
round=0
games=1
judged_from=""
lit=$(world_brightness)
while [ "$(date +%s)" -lt "$end" ]; do
  kill -0 "$pid" 2>/dev/null || fail "the program ended: $(tail -20 "$work/output")"
  now=$(date +%s)
  if [ "$now" -ge "$next_sample" ]; then
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    samples+=("$rss")
    echo "$(( (now - started) / 60 )) min $(( (now - started) % 60 )) s: ${rss} kB"
    next_sample=$((now + 30))
  fi
  # A game that ended by itself, or one spent to its end after 90 seconds:
  # the next one, while there is time for it.
  ended=""
  if ! playing; then
    ended=1
  elif [ "$now" -ge "$force_end" ] && [ $((end - now)) -gt 150 ]; then
    ended=1
    spend_ammunition || ended=0
  fi
  if [ -n "$ended" ]; then
    next_game "$ended"
    games=$((games + 1))
    echo "game $games started"
    [ "$games" -eq 2 ] && judged_from=${#samples[@]}
    force_end=$(($(date +%s) + 90))
    continue
  fi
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
  sleep 0.2
done

xdotool key alt+x
wait_for_exit
grep -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/output" && fail "sanitizer report"
[ "$status" -eq 0 ] || fail "Alt+X ended with status $status"

# The table on disk: every row a name kept from before or one typed here,
# none left nameless, the last name typed among them (nothing came after it
# to push it out), as many rows as were kept and stored up to fifteen.
echo "score.top:"
cat "$work/game/score.top"
rows=$(grep -c . "$work/game/score.top" || true)
expected_rows=$((initial_rows + ${#names[@]}))
[ "$expected_rows" -le 15 ] || expected_rows=15
[ "$rows" -eq "$expected_rows" ] || fail "score.top has $rows rows, not $expected_rows"
while read -r _ name; do
  grep -qx "$name" <(echo "$defaults"; printf '%s\n' "${names[@]}") || fail "score.top holds $name"
done <"$work/game/score.top"
[ "${#names[@]}" -gt 0 ] || fail "no game ended on the name entry"
grep -q " ${names[-1]}\$" "$work/game/score.top" || fail "score.top lacks ${names[-1]}"

# Growth from the first sample of the second game to the last: by then
# everything the game loads on first use (each sound, gun and shot, the
# table, the rasteriser's shader variants) has been loaded once. The first
# game's own growth is shown beside it.
count=${#samples[@]}
[ -n "$judged_from" ] && [ $((count - judged_from)) -ge 2 ] || fail "too short a run to judge the memory"
first=${samples[judged_from]}
last=${samples[count - 1]}
echo "resident memory: ${samples[0]} kB in the first game, ${first} kB in the second, ${last} kB last:" \
  "$(( (last - first) / 1024 )) MB grown (${allowed_mb} MB allowed)"
[ $((last - first)) -le $((allowed_mb * 1024)) ] || fail "memory grew by more than ${allowed_mb} MB"
echo "soak: ${minutes} minutes, $games games, ${#names[@]} names stored, status 0, no sanitizer report"
