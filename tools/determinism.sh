#!/usr/bin/env bash
# tools/determinism.sh -- the same seed and keys must give the same game from every build.
# Builds the headless runner again with clang (release flags, build-clang/) and with GCC
# without optimisation (build-noopt/), replays the reference flight and long random-key runs
# with fire held in each, on the same data, and compares the state lines and the PNG frames
# byte for byte with the default build's. The data each build makes is compared too. Prints
# the first differing frame and field; exit 1 when anything differs. Run after ./test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --build --preset default --target kestrel-headless kestrel-state-diff data
for preset in clang noopt; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

out=build/determinism
rm -rf "$out"
builds=(build build-clang build-noopt)
runs=(flight random-11 random-22 random-33)
args_of() {
    case $1 in
    flight) echo "--seed 2027 --frames 700 --keys $top/tests/golden/flight.keys --png-every 50" ;;
    random-*) echo "--seed ${1#random-} --frames 5000 --random-keys ${1#random-} --hold-fire --png-every 500" ;;
    esac
}
for b in "${builds[@]}"; do
    for r in "${runs[@]}"; do
        mkdir -p "$out/$b/$r"
        # shellcheck disable=SC2046
        "$b/kestrel-headless" --data build/data $(args_of "$r") --state "$out/$b/$r.jsonl" --png "$out/$b/$r" &
    done
done
failed=0
for job in $(jobs -p); do wait "$job" || failed=1; done
((failed == 0)) || { echo "determinism: a run failed"; exit 1; }

status=0
for b in build-clang build-noopt; do
    for r in "${runs[@]}"; do
        if ! diff=$(build/kestrel-state-diff "$out/build/$r.jsonl" "$out/$b/$r.jsonl"); then
            echo "determinism: $b differs from build in $r: $diff"
            status=1
            continue
        fi
        for png in "$out/build/$r"/*.png; do
            if ! cmp -s "$png" "$out/$b/$r/$(basename "$png")"; then
                echo "determinism: $b differs from build in $r: $(basename "$png") (the state lines agree)"
                status=1
                break
            fi
        done
    done
    if ! diff -rq --exclude=.stamp build/data "$b/data" >/dev/null; then
        echo "determinism: the data $b builds differs: $(diff -rq --exclude=.stamp build/data "$b/data" | head -n 3 | tr '\n' ' ')"
        status=1
    fi
done
frames=$(cat "$out"/build/*.jsonl | wc -l)
pngs=$(find "$out/build" -name '*.png' | wc -l)
if ((status == 0)); then
    echo "determinism: clang and unoptimised GCC agree with the default build on ${#runs[@]} runs" \
         "($frames frames of state, $pngs PNG frames) and on the data"
fi
exit $status
