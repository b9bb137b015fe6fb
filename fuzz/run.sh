#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them.
#
#   fuzz/run.sh [-t seconds] [-r runs] [-j parallel] [target...]
#
#   -t  time per target (default 60 s)
#   -r  stop a target after this many runs as well (default: time only)
#   -j  targets run at once (default 4)
#   target  names of fuzz/targets/*.cpp (default: all)
#
# Seeds: the generated data set (the build's data target), ../shared/testdata
# where present, the test fixtures and fuzz/corpus/<target>. New inputs are
# kept in build-fuzz/corpus/<target> for the next run; findings go to
# build-fuzz/findings/<target>, logs to build-fuzz/logs. The end of the run
# lists every target's runs, seconds and coverage and groups the findings by
# kind and place. Inputs of real findings belong in fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=60
runs=-1
parallel=4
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
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j 4 --target data "${targets[@]/#/fuzz_}"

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

# Shapes that cost work or memory out of proportion to their size, small
# enough for each target's longest input: the fuzzers grow them from here.
# (The .x shapes, templates of templates, are kept in fuzz/corpus/xfile.)
for target in d3dx_mesh d3dx_skin model level; do
  seed $target "$root"/fuzz/corpus/xfile/*.x
done
mkdir -p "$seeds/xfile" "$seeds/texture" "$seeds/top_scores" "$seeds/settings"
bytes() {  # bytes VALUE COUNT: VALUE as COUNT little-endian bytes
  local i
  for ((i = 0; i < $2; i++)); do printf '\\x%02x' $(($1 >> (8 * i) & 255)); done
}
# Compressed .x in blocks of 64 bytes (stored, no compression), declaring
# the body's size or one block less.
body="Header { 1; 0; 1; } Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }"
body="$body $body $body $body"
for declared in $((16 + ${#body})) $((16 + ${#body} - 64)); do
  {
    printf 'xof 0302tzip0032'
    printf "$(bytes $declared 4)"
    for ((at = 0; at < ${#body}; at += 64)); do
      block=${body:at:64}
      printf "$(bytes ${#block} 2)$(bytes $((${#block} + 7)) 2)CK\\x01$(bytes ${#block} 2)$(bytes $((${#block} ^ 65535)) 2)"
      printf '%s' "$block"
    done
  } > "$seeds/xfile/blocks-declaring-$declared.x"
done
# Run-length TGA: a whole 256x256 picture, and the first packets of a
# 16384x16384 one.
for side in 256 16384; do
  {
    printf "\\x00\\x00\\x0a$(bytes 0 9)$(bytes $side 2)$(bytes $side 2)\\x20\\x08"
    for ((packet = 0; packet < 512; packet++)); do printf '\xff\x20\x40\x60\xff'; done
  } > "$seeds/texture/run-length-$side.tga"
done
# Score and settings files as long as their targets take.
text=""
for ((entry = 0; ${#text} < 4096; entry++)); do text+="$entry name$entry"$'\n'; done
printf '%s' "${text:0:4096}" > "$seeds/top_scores/long.top"
text=""
for ((section = 0; ${#text} < 4096; section++)); do text+="[s$section]"$'\n'"k=$section"$'\n'; done
printf '%s' "${text:0:4096}" > "$seeds/settings/many-sections.ini"
printf '[Game]\nDifficulty=%s\n' "$(printf '7%.0s' {1..4000})" > "$seeds/settings/long-line.ini"

# ---- Runs ------------------------------------------------------------------
declare -A max_len=([settings]=4096 [top_scores]=4096 [utf8]=4096 [texture]=8192 [sound_pack]=65536)
mkdir -p "$build/logs"
# Freed memory waits in a 64 MB quarantine, not the default 256 MB: cycling
# that much memory halved the speed of the allocation-heavy targets.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:quarantine_size_mb=64"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER=dummy
# An input of these lengths that takes a second, allocates 32 MB at once or
# brings the process past 512 MB (about 170 MB is usual) is a finding: no
# legitimate input needs that much.
run_target() {
  local target=$1
  mkdir -p "$build/corpus/$target" "$build/findings/$target" "$seeds/$target"
  local corpora=("$build/corpus/$target" "$seeds/$target")
  [ -d "fuzz/corpus/$target" ] && corpora+=("$root/fuzz/corpus/$target")
  (cd "$build/findings/$target" && "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -runs="$runs" \
    -max_len="${max_len[$target]:-32768}" -timeout=1 -rss_limit_mb=512 -malloc_limit_mb=32 \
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
