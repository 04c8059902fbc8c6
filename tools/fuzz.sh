#!/usr/bin/env bash
# tools/fuzz.sh [SECONDS] -- builds the libFuzzer harnesses (fuzz/, the fuzz preset: clang with
# the address and undefined-behaviour sanitizers) and runs each for SECONDS (default 30), as
# many at once as the machine has cores (FUZZ_JOBS overrides). The seeds are our own built
# data, the bitmap test suite beside the project where it is present (read in place), the
# hand-made seeds in fuzz/seeds/ and the inputs kept in tests/fuzz/. A crash, a hang, a leak,
# running out of memory or any sanitizer report fails the run; the input is printed in hex.
# Keep an input that found a fault as tests/fuzz/HARNESS/NAME: the ordinary suite replays it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-30}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$cores}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Absolute paths: the level and start-up harnesses change into their copy of the data folder.
work=$top/build-fuzz/run
rm -rf "$work"
mkdir -p "$work"
data=$top/build-fuzz/data
bmpsuite=$(realpath -m "$top/../shared/testdata/bmpsuite")
harnesses=(bmp image_file key_script map palette startup state_diff strip text_items sound_effects sound_score wav)

# Seeds that need the harness's own framing are written into the harness's working corpus.
seed() {  # seed HARNESS NAME [PREFIX-BYTES-AS-PRINTF] FILE
    local dir=$work/corpus/$1
    mkdir -p "$dir"
    { [[ -n $3 ]] && printf "$3"; cat "$4"; } > "$dir/$2"
}
for h in "${harnesses[@]}"; do mkdir -p "$work/corpus/$h" "$work/artifacts/$h"; done
for f in "$data"/*.bmp; do seed bmp "$(basename "$f")" "" "$f"; done
for f in "$data"/*.put; do seed image_file "$(basename "$f")" "" "$f"; done
seed palette kv.pal "" "$data/kv.pal"
seed sound_effects kv_sfx.dat "" "$data/kv_sfx.dat"
seed sound_score kv_music.dat "" "$data/kv_music.dat"
seed key_script flight.keys "" "$top/tests/golden/flight.keys"
# A WAV file of four sample frames, as the sound sheet writes them.
printf 'RIFF\x34\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x80\xbb\0\0\0\xee\x02\0\x04\0\x10\0data\x10\0\0\0' > "$work/seed.wav"
printf '\0\x01\0\xff\x10\0\xf0\xff%.0s' 1 2 >> "$work/seed.wav"
seed wav four.wav "" "$work/seed.wav"
# Two state files: a recorded replay against itself, and against its next frames.
head -n 3 "$top/tests/golden/flight.jsonl" > "$work/states.jsonl"
{ cat "$work/states.jsonl"; printf '\0'; cat "$work/states.jsonl"; } > "$work/corpus/state_diff/same"
{ cat "$work/states.jsonl"; printf '\0'; sed -n 2,4p "$top/tests/golden/flight.jsonl"; } > "$work/corpus/state_diff/apart"
i=0
for m in lv01_bas.map lv01_par.map lv01_for.map; do
    seed map "$m" "\\x$(printf %02x $i)" "$data/$m"
    seed text_items "$m" '\x55' "$data/$m"
    i=$((i + 1))
done
# The start-up harness numbers the data files in the order of their names.
i=0
for f in $(cd "$data" && ls | LC_ALL=C sort); do
    seed startup "$f" "\\x$(printf %02x $i)" "$data/$f"
    i=$((i + 1))
done

extra_dirs() {  # read-only seed folders, used in place
    local h=$1
    [[ -d $top/tests/fuzz/$h ]] && echo "$top/tests/fuzz/$h"
    [[ -d $top/fuzz/seeds/$h ]] && echo "$top/fuzz/seeds/$h"
    if [[ $h == bmp && -d $bmpsuite ]]; then
        for d in "$bmpsuite"/*/; do echo "${d%/}"; done
    fi
    return 0
}

# Every harness sees whole inputs: the start-up one a whole data file and the byte that picks it.
largest=$(stat -c %s "$data"/* | sort -n | tail -n 1)
max_len_of() {
    if [[ $1 == startup ]]; then echo $((largest + 1)); else echo 65536; fi
}

run_one() {
    local h=$1
    local -a dirs
    mapfile -t dirs < <(extra_dirs "$h")
    if "$top/build-fuzz/fuzz/fuzz_$h" "$work/corpus/$h" "${dirs[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len_of "$h")" \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/$h/" >"$work/$h.log" 2>&1; then
        echo "fuzz $h: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$h.log" | grep -o '[0-9]*$') inputs in ${seconds} s, no fault"
    else
        echo "fuzz $h: FAILED" >"$work/$h.failed"
        echo "fuzz $h: FAILED"
    fi
}
export -f run_one extra_dirs max_len_of
export top work seconds bmpsuite largest

[[ -d $bmpsuite ]] || echo "fuzz: ../shared/testdata/bmpsuite is absent; the bitmap harness starts from our own data only"
echo "fuzz: ${#harnesses[@]} harnesses, ${seconds} s each, $jobs at a time"
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

status=0
for h in "${harnesses[@]}"; do
    [[ -f $work/$h.failed ]] || continue
    status=1
    echo "==== fuzz $h: the end of its log ($work/$h.log)"
    grep -v '^#[0-9]' "$work/$h.log" | tail -n 60
    for a in "$work/artifacts/$h"/*; do
        [[ -f $a ]] || continue
        echo "==== $(basename "$a"): $(stat -c %s "$a") bytes, in hex (at most the first 1024):"
        od -A x -t x1z -v "$a" | head -n 64
    done
done
exit $status
