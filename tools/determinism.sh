#!/usr/bin/env bash
# tools/determinism.sh [REFERENCE] -- the same seed and keys must give the same game from
# every build. REFERENCE is the build to compare with (default build/, CI gives build-ci/).
# Builds the headless runner again with clang (release flags, build-clang/) and with GCC
# without optimisation (build-noopt/), replays every reference flight (tests/golden/*.keys)
# and long random-key runs with fire held in each, on the same data, and compares the state
# lines and the PNG frames byte for byte with the reference build's. The data each build makes is compared too. Prints
# the first differing frame and field; exit 1 when anything differs. Run after ./test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
ref=${1:-build}
[[ -x $ref/kestrel-headless && -x $ref/kestrel-state-diff ]] ||
    { echo "determinism: $ref has no kestrel-headless and kestrel-state-diff: build it first (./test)" >&2; exit 2; }
for preset in clang noopt; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

out=build/determinism
rm -rf "$out"
builds=("$ref" build-clang build-noopt)
runs=()
for k in tests/golden/*.keys; do runs+=("golden-$(basename "$k" .keys)"); done
runs+=(random-11 random-22 random-33)
args_of() {
    case $1 in
    # The replay's header gives its seed and length.
    golden-*) echo "--keys $top/tests/golden/${1#golden-}.keys --png-every 50" ;;
    random-*) echo "--seed ${1#random-} --frames 5000 --random-keys ${1#random-} --hold-fire --png-every 500" ;;
    esac
}
for b in "${builds[@]}"; do
    for r in "${runs[@]}"; do
        mkdir -p "$out/$b/$r"
        # shellcheck disable=SC2046
        "$b/kestrel-headless" --data "$ref/data" $(args_of "$r") --state "$out/$b/$r.jsonl" --png "$out/$b/$r" &
    done
done
failed=0
for job in $(jobs -p); do wait "$job" || failed=1; done
((failed == 0)) || { echo "determinism: a run failed"; exit 1; }

status=0
for b in build-clang build-noopt; do
    for r in "${runs[@]}"; do
        if ! diff=$("$ref/kestrel-state-diff" "$out/$ref/$r.jsonl" "$out/$b/$r.jsonl"); then
            echo "determinism: $b differs from $ref in $r: $diff"
            status=1
            continue
        fi
        for png in "$out/$ref/$r"/*.png; do
            if ! cmp -s "$png" "$out/$b/$r/$(basename "$png")"; then
                echo "determinism: $b differs from $ref in $r: $(basename "$png") (the state lines agree)"
                status=1
                break
            fi
        done
    done
    if ! diff -rq --exclude=.stamp "$ref/data" "$b/data" >/dev/null; then
        echo "determinism: the data $b builds differs: $(diff -rq --exclude=.stamp "$ref/data" "$b/data" | head -n 3 | tr '\n' ' ')"
        status=1
    fi
done
frames=$(cat "$out/$ref"/*.jsonl | wc -l)
pngs=$(find "$out/$ref" -name '*.png' | wc -l)
if ((status == 0)); then
    echo "determinism: clang and unoptimised GCC agree with $ref on ${#runs[@]} runs" \
         "($frames frames of state, $pngs PNG frames) and on the data"
fi
exit $status
