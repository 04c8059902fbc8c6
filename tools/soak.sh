#!/usr/bin/env bash
# tools/soak.sh [BUILD [FRAMES]] -- long runs of the headless runner (default: build-asan/,
# 100000 frames) on 3 seeds at once, random keys and fire held. Fails on any sanitizer
# report or leak, a run that does not end normally, or resident memory at the end above
# what it was once the whole level had passed; prints the figures after 10000 frames, after
# 20000 and at the end for each seed.
# Why 20000 and not 10000: main enemies create their cannons when they enter and release them
# when they leave, so the heap (and, under the sanitizers, their bookkeeping of every block)
# reaches its high-water mark only when the level's last main enemies have been met. The
# camera stops at about frame 15500 and nothing enters after it; from then on any growth is a
# leak.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${1:-build-asan}
frames=${2:-100000}
out=$build/soak
rm -rf "$out"
mkdir -p "$out"
seeds=(101 202 303)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for s in "${seeds[@]}"; do
    "$build/kestrel-headless" --data "$build/data" --seed "$s" --frames "$frames" --random-keys "$s" \
        --hold-fire --memory-every 10000 2>"$out/$s.err" &
done
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
for s in "${seeds[@]}"; do
    early=$(grep -m1 -o 'frame 10000: [0-9]* kB' "$out/$s.err" | grep -o '[0-9]* kB' | grep -o '[0-9]*' || true)
    first=$(grep -m1 -o 'frame 20000: [0-9]* kB' "$out/$s.err" | grep -o '[0-9]* kB' | grep -o '[0-9]*' || true)
    last_line=$(grep -o 'frame [0-9]*: [0-9]* kB' "$out/$s.err" | tail -n 1 || true)
    last=$(echo "$last_line" | grep -o '[0-9]* kB' | grep -o '[0-9]*' || true)
    echo "soak seed $s: resident memory after 10000 frames ${early:-?} kB, after 20000 ${first:-?} kB, at the end (${last_line:-none}) ${last:-?} kB"
    if grep -q -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' -e 'runtime error' "$out/$s.err"; then
        echo "soak seed $s: sanitizer report:"
        grep -v 'kB resident' "$out/$s.err" | head -n 40
        status=1
    fi
    if [[ -z $first || -z $last ]]; then
        echo "soak seed $s: the run did not report its memory"
        grep -v 'kB resident' "$out/$s.err" | head -n 20
        status=1
    elif ((last > first)); then
        echo "soak seed $s: resident memory grew from $first kB after the level to $last kB"
        status=1
    fi
done
((status == 0)) && echo "soak: ${#seeds[@]} seeds x $frames frames, no report, no leak, no growth"
exit $status
