#!/usr/bin/env bash
# tools/cost.sh -- what a frame costs in instructions, a figure that does not depend on the
# machine's speed or load: the game run under callgrind, counting only inside the game's frame
# (MAIN_FRAME: the level, the ship, the status line and the Scale2x presentation; not start-up,
# nor the runner's own work). Prints the instructions per frame and the 10 routines with the
# highest inclusive cost.
#
#   tools/cost.sh                 the reference flight (tests/golden/flight.keys)
#   tools/cost.sh --level         the whole level: 16,000 frames, fire held, seed 2027 (slow:
#                                 several minutes under callgrind)
#   ... --build DIR               time DIR's kestrel-headless and DIR/data instead of the default
#                                 build (as it is, without building): to compare with another commit
#
# Uses the default build (./test first), which it brings up to date.
# The Scale2x presentation takes its AVX2 form where the processor has it, so compare
# figures made on machines that agree on that (printed below the table).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
command -v valgrind >/dev/null || { echo "cost: valgrind is missing (tools/setup.sh --test installs it)" >&2; exit 1; }

level=0
build=
while [[ $# -gt 0 ]]; do
    case $1 in
    --level) level=1; shift ;;
    --build)
        [[ $# -ge 2 ]] || { echo "cost: --build needs a folder" >&2; exit 2; }
        build=$2; shift 2 ;;
    *) echo "cost: unknown option '$1' (tools/cost.sh [--level] [--build DIR])" >&2; exit 2 ;;
    esac
done
if [[ -z $build ]]; then
    build=build
    cmake --build --preset default --target kestrel-headless data >/dev/null
fi
[[ -x $build/kestrel-headless && -d $build/data ]] ||
    { echo "cost: $build holds no kestrel-headless and data folder" >&2; exit 1; }

if ((level)); then
    # The level from its start to well past the camera's stop, with fire held all the way.
    seed=2027
    frames=16000
    run=(--seed "$seed" --frames "$frames" --hold-fire)
    title="Whole level (seed $seed, $frames frames, fire held)"
else
    keys=tests/golden/flight.keys
    # The replay's header ("# seed N frames M") gives its seed and length.
    header=$(grep -m1 -E '^#[[:space:]]*seed[[:space:]]+[0-9]+[[:space:]]+frames[[:space:]]+[0-9]+' "$keys") ||
        { echo "cost: $keys has no '# seed N frames M' header" >&2; exit 1; }
    seed=$(echo "$header" | awk '{for (i = 1; i < NF; ++i) if ($i == "seed") print $(i + 1)}')
    frames=$(echo "$header" | awk '{for (i = 1; i < NF; ++i) if ($i == "frames") print $(i + 1)}')
    run=(--keys "$keys")
    title="Reference flight ($keys, seed $seed, $frames frames)"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --toggle-collect='MAIN_FRAME(GAMETYPE&)' --callgrind-out-file="$out/callgrind.out" \
    "$build/kestrel-headless" --data "$build/data" "${run[@]}" \
    >"$out/log" 2>&1 || { cat "$out/log"; exit 1; }
callgrind_annotate --inclusive=yes "$out/callgrind.out" >"$out/annotated" 2>/dev/null

total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}' "$out/annotated")
[[ -n $total && $total -gt 0 ]] || { echo "cost: callgrind counted nothing inside MAIN_FRAME" >&2; exit 1; }
echo "$title under callgrind:"
printf '  %-60s %12s\n' "instructions per frame" "$(awk -v t="$total" -v f="$frames" 'BEGIN {printf "%.0f", t / f}')"
printf '  %-60s %12s\n' "instructions in all frames" "$total"
echo
printf '  %-60s %12s %7s\n' "routine (inclusive cost)" "per frame" "share"
# The routines below the frame, by inclusive cost; the frame itself and its callers are 100%.
awk -v f="$frames" '
    /file:function/ { body = 1; next }
    body && /\(100\.0%\)/ { next }
    body && match($0, /^ *[0-9,]+ +\( *[0-9.]+%\) +/) {
        head = substr($0, 1, RLENGTH); name = substr($0, RLENGTH + 1)
        ir = head; sub(/\(.*/, "", ir); gsub(/[ ,]/, "", ir)
        share = head; sub(/^[^(]*\( */, "", share); sub(/\).*/, "", share)
        sub(/ \[[^]]*\]$/, "", name)             # the binary
        sub(/^[^:]*:/, "", name)                  # the source file (??? without debug data)
        sub(/ \[clone [^]]*\]/, "", name)
        gsub(/\(anonymous namespace\)::/, "", name)
        gsub(/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/, "std::string", name)
        gsub(/std::vector<int, std::allocator<int> >/, "std::vector<int>", name)
        if (length(name) > 60) name = substr(name, 1, 57) "..."
        printf "  %-60s %12.0f %7s\n", name, ir / f, share
        if (++shown == 10) exit
    }' "$out/annotated"
echo
if grep -qw avx2 /proc/cpuinfo 2>/dev/null; then echo "  (this processor has AVX2: Scale2x ran its AVX2 form)"
else echo "  (this processor has no AVX2: Scale2x ran its SSE2 form)"; fi
