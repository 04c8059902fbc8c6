#!/usr/bin/env bash
# tools/determinism.sh [REFERENCE] [--machines] -- the same seed and keys must give the same
# game from every build. REFERENCE is the build to compare with (default build/, CI gives
# build-ci/). Builds the headless runner again with clang (release flags, build-clang/) and
# with GCC without optimisation (build-noopt/), replays every reference flight
# (tests/golden/*.keys) and long random-key runs with fire held in each, on the same data, and
# compares the state lines and the PNG frames byte for byte with the reference build's. The
# data each build makes is compared too. Prints the first differing frame and field; exit 1
# when anything differs. Run after ./test.
# --machines compares other machines instead: the aarch64 cross build (build-aarch64/, run
# under qemu-aarch64; its asset tool ran under qemu too), the plain forms alone
# (-DKESTREL_SIMD=OFF, build-nosimd/) and REFERENCE's own runner under qemu-x86_64 with a
# Westmere processor (no AVX2, so the SSE2 forms are chosen at run time), on the reference
# flights and two of the random runs (emulation is slow).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
ref=build
machines=0
for arg in "$@"; do
    case $arg in
    --machines) machines=1 ;;
    *) ref=$arg ;;
    esac
done
[[ -x $ref/kestrel-headless && -x $ref/kestrel-state-diff ]] ||
    { echo "determinism: $ref has no kestrel-headless and kestrel-state-diff: build it first (./test)" >&2; exit 2; }
if ((machines)); then
    presets=(aarch64 nosimd)
    others=(build-aarch64 build-nosimd westmere)
    random_runs=(random-11 random-22)
    out=build/determinism-machines
else
    presets=(clang noopt)
    others=(build-clang build-noopt)
    random_runs=(random-11 random-22 random-33)
    out=build/determinism
fi
for preset in "${presets[@]}"; do
    cmake --preset "$preset" >/dev/null
    if [[ $preset == aarch64 ]]; then
        cmake --build --preset "$preset" --target kestrel-headless data
    else
        cmake --build --preset "$preset"
    fi
done
# How each build's runner is started: another machine's under its emulator.
runner_of() {
    case $1 in
    build-aarch64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/kestrel-headless" ;;
    westmere) echo "qemu-x86_64 -cpu Westmere $ref/kestrel-headless" ;;
    *) echo "$1/kestrel-headless" ;;
    esac
}

rm -rf "$out"
builds=("$ref" "${others[@]}")
runs=()
for k in tests/golden/*.keys; do runs+=("golden-$(basename "$k" .keys)"); done
runs+=("${random_runs[@]}")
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
        $(runner_of "$b") --data "$ref/data" $(args_of "$r") --state "$out/$b/$r.jsonl" --png "$out/$b/$r" &
    done
done
failed=0
for job in $(jobs -p); do wait "$job" || failed=1; done
((failed == 0)) || { echo "determinism: a run failed"; exit 1; }

status=0
for b in "${others[@]}"; do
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
    [[ -d $b/data ]] || continue  # the emulated reference runner has no data of its own
    if ! diff -rq --exclude=.stamp "$ref/data" "$b/data" >/dev/null; then
        echo "determinism: the data $b builds differs: $(diff -rq --exclude=.stamp "$ref/data" "$b/data" | head -n 3 | tr '\n' ' ')"
        status=1
    fi
done
frames=$(cat "$out/$ref"/*.jsonl | wc -l)
pngs=$(find "$out/$ref" -name '*.png' | wc -l)
if ((status == 0)); then
    echo "determinism: ${others[*]} agree with $ref on ${#runs[@]} runs" \
         "($frames frames of state, $pngs PNG frames) and on the data"
fi
exit $status
