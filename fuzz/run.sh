#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them.
#
#   fuzz/run.sh [-t seconds] [-r runs] [-j parallel] [target...]
#
#   -t  time per target (default 60 s)
#   -r  stop a target after this many runs as well (default: time only)
#   -j  targets run at once (default 3)
#   target  names of fuzz/targets/*.cpp (default: all)
#
# Every input must keep the cost contract of a data file, which each target
# checks itself (fuzz/FuzzContract.h): its heap may grow by at most 64 MB +
# 64 times its size, and it may take at most 1 s + 1 s per MB, times the
# sanitizer build's slowdown (8). An input past either is a finding.
#
# Seeds: the generated data set (the build's data target), ../shared/testdata
# where present, the test fixtures, fuzz/corpus/<target>, and the hostile
# shapes of every family that fuzz_seeds (fuzz/seeds) generates. New inputs
# are kept in build-fuzz/corpus/<target> for the next run; findings go to
# build-fuzz/findings/<target>, logs to build-fuzz/logs. The end of the run
# lists every target's runs, seconds and coverage and groups the findings by
# kind and place. Inputs of real findings belong in fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=60
runs=-1
parallel=3
while getopts "t:r:j:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '4,11p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

all_targets=()
for source in fuzz/targets/*.cpp; do all_targets+=("$(basename "$source" .cpp)"); done
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  [ -f "fuzz/targets/$target.cpp" ] || { echo "no fuzz target '$target' (known: ${all_targets[*]})"; exit 2; }
done

build=$root/build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DPELMORA_FUZZ=ON -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF >/dev/null
# The data generator runs instrumented too; its leaks are not the readers'.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j 3 --target data fuzz_seeds "${targets[@]/#/fuzz_}"

# ---- Seeds -----------------------------------------------------------------
data=$build/data
testdata=$root/../shared/testdata
seeds=$build/seeds
rm -rf "$seeds"
seed() {  # seed TARGET FILE...
  mkdir -p "$seeds/$1"
  local target=$1 file
  shift
  for file in "$@"; do
    [ -f "$file" ] && ln -sf "$file" "$seeds/$target/$(basename "$file")"
  done
  return 0
}
shopt -s nullglob
for target in xfile d3dx_mesh d3dx_skin model level; do
  seed $target "$data"/Meshes/*.x "$testdata"/xfile/*.x "$testdata"/xfile/*.X
done
seed texture "$data"/Textures/*.tga "$testdata"/xfile/*.tga "$root"/tests/fixtures/d3dx/*
seed music_ogg "$data"/music.ogg
seed settings "$data"/tavrel.ini
seed top_scores "$data"/score.top
seed utf8 "$data"/tavrel.ini "$data"/score.top "$testdata"/xfile/*.txt
# The sound pack target takes the index's length, the index and the data file.
mkdir -p "$seeds/sound_pack" "$seeds/music_pcm" "$seeds/music_wav"
for index in "$data"/Sound/*.hdr; do
  size=$(stat -c %s "$index")
  {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24 & 255)))"
    cat "$index"
    head -c 262144 "${index%.hdr}.rus"
  } > "$seeds/sound_pack/$(basename "$index" .hdr).pack"
  # Samples of the pack as raw PCM, and as a WAVE file (mono, 16 bits, 22050 Hz).
  dd if="${index%.hdr}.rus" of="$seeds/music_pcm/pack.pcm" bs=4096 skip=1 count=8 status=none
  {
    printf 'RIFF\x24\x80\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00'
    printf 'data\x00\x80\x00\x00'
    cat "$seeds/music_pcm/pack.pcm"
  } > "$seeds/music_wav/pack.wav"
done
shopt -u nullglob

# Shapes that cost work or memory out of proportion to their size, of every
# family, each at a size its target takes: the fuzzers grow them from here.
# (The .x shapes found by fuzzing are kept in fuzz/corpus/xfile.)
for target in d3dx_mesh d3dx_skin model level; do
  seed $target "$root"/fuzz/corpus/xfile/*.x
done
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seeds" "$seeds" >/dev/null

# ---- Runs ------------------------------------------------------------------
mkdir -p "$build/logs"
# Freed memory waits in a 64 MB quarantine, not the default 256 MB: cycling
# that much memory halved the speed of the allocation-heavy targets.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:quarantine_size_mb=64"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER=dummy
# Each input's heap and time are the targets' own checks; libFuzzer's
# timeout, past the contract's time for the longest input, catches the
# input that never finishes, and its memory limit the process as a whole
# (the longest input's contract, the sanitizer's quarantine and the corpus).
run_target() {
  local target=$1
  mkdir -p "$build/corpus/$target" "$build/findings/$target" "$seeds/$target"
  local corpora=("$build/corpus/$target" "$seeds/$target")
  [ -d "fuzz/corpus/$target" ] && corpora+=("$root/fuzz/corpus/$target")
  local max_len timeout
  max_len=$("$build/fuzz/fuzz_seeds" --max-len "$target")
  timeout=$("$build/fuzz/fuzz_seeds" --timeout "$target")
  (cd "$build/findings/$target" && "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -runs="$runs" \
    -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target/" "${corpora[@]}") \
    > "$build/logs/$target.log" 2>&1 || true
  echo "finished $target"
}
running=0
for target in "${targets[@]}"; do
  if [ $running -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

# ---- Summary ---------------------------------------------------------------
echo
printf '%-12s %12s %9s %8s %8s  %s\n' target runs seconds cov ft result
for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  runs_done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time_done=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  # Reports only: libFuzzer's note that it stopped checking for leaks after
  # each input (a suppressed leak) names LeakSanitizer too.
  grep -qE '==ERROR|runtime error|FUZZ CHECK FAILED|ERROR: libFuzzer|ERROR: LeakSanitizer' "$log" && result=FINDING
  printf '%-12s %12s %9s %8s %8s  %s\n' "$target" "${runs_done:--}" "${time_done:--}" "${cov:--}" "${features:--}" \
    "$result"
done
summary=$build/findings.tsv
: > "$summary"
for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  # Kind: the sanitizer's or libFuzzer's headline (numbers left out, so that
  # one fault groups whatever its values); place: the first frame in our
  # sources outside the harness.
  kind=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+|runtime error: .*|FUZZ CHECK FAILED.*' "$log" |
    sed 's/[0-9][0-9.e+-]*/N/g' || true)
  [ -n "$kind" ] || continue
  place=$(grep -oE "in [^ ]+ $root/[^ ]+" "$log" | grep -v "$root/fuzz/" | head -1 || true)
  input=$(ls -t "$build/findings/$target" 2>/dev/null | head -1)
  printf '%s\t%s\t%s\t%s\n' "$kind" "${place#in }" "$target" "$build/findings/$target/$input" >> "$summary"
done
echo
if [ -s "$summary" ]; then
  sort "$summary" | awk -F'\t' '{ key = $1 "\n  at " $2; if (key != last) { print key; last = key } print "    " $3 ": " $4 }'
else
  echo "No findings."
fi
