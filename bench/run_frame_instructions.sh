#!/usr/bin/env bash
# The frame benchmark's passes counted in instructions under callgrind
# instead of timed: the counts repeat run after run whatever else the
# machine does, so small changes to the frame's cost show where timings on
# a shared machine wander. The counted frames are the timed ones, and only
# they: per pass and size one whole sweep (a round; --frame_rounds=N counts
# more), after the warm-up, the recording and the replay's uploads. Per pass
# and size: the frames counted, then millions of instructions per frame on
# the main thread (the game, our layer and Mesa's vertex work and binning)
# and on the rasteriser's threads, and the frame of play's totals as ratios
# to the GL replay's. It counts the frame of play and the replay only;
# arguments go to the benchmark, e.g. --benchmark_filter=. to count every
# pass. A frame of play takes seconds under callgrind: the two passes take
# about half an hour.
set -euo pipefail
. "$(dirname "$0")/frame_build.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Two runs side by side: one counts every thread together (a pass's record
# then holds them all), the other each thread apart (a pass's record then
# holds the main thread alone).
count() {
  local threads=$1
  local run=(valgrind --tool=callgrind --instr-atstart=no --separate-threads="$threads" --smc-check=all-non-file
             --callgrind-out-file="$out/$threads.%p" "$build/bench/game_frame_bench" "${@:2}")
  on_display "${run[@]}" >"$out/$threads.log" 2>&1 || touch "$out/$threads.failed"
}
passes=(--benchmark_filter='/(full|gl_replay)/')
count no "${passes[@]}" "$@" &
count yes "${passes[@]}" "$@"
wait

# Records made at the end of each measured run: "<size> <pass> frames=<n>",
# then the instructions counted.
for file in "$out"/no.* "$out"/yes.*; do
  awk -v kind="$(basename "$file" | cut -d. -f1)" '
    /^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); record = $0 }
    /^totals: / { total = $2 }
    END { if (record != "") print record, (kind == "no" ? "all" : "main"), total }' "$file"
done | awk '
  { split($3, f, "="); key = $1 " " $2; frames[key, $4] += f[2]; sum[key, $4] += $5; keys[key] = 1 }
  END {
    for (k in keys)
      if (frames[k, "all"] > 0 && frames[k, "main"] > 0)
        printf "%s %d %.1f %.1f\n", k, frames[k, "all"], sum[k, "main"] / frames[k, "main"] / 1e6,
               sum[k, "all"] / frames[k, "all"] / 1e6
  }' |
  sort -k1,1 -k2,2 | awk '
  BEGIN { printf "millions of instructions per frame\n%-10s %-14s %7s %12s %12s %12s\n", "size", "pass", "frames", "main thread", "rasteriser", "all" }
  { printf "%-10s %-14s %7d %12.1f %12.1f %12.1f\n", $1, $2, $3, $4, $5 - $4, $5; all[$1, $2] = $5; mainOf[$1, $2] = $4; sizes[$1] = 1 }
  END {
    for (size in sizes)
      if (all[size, "gl_replay"] > 0 && all[size, "full"] > 0)
        printf "%s frame of play / GL replay: %.2f (main thread %.2f)\n", size, all[size, "full"] / all[size, "gl_replay"],
               mainOf[size, "full"] / mainOf[size, "gl_replay"]
  }'
# A run whose checks failed counted frames that cannot be trusted.
if compgen -G "$out/*.failed" >/dev/null; then
  grep -h "game_frame_bench:" "$out"/*.log | sort -u >&2
  exit 1
fi
