#!/usr/bin/env bash
# tests/record_play_test.sh RECORD HEADLESS DATA_DIR HEARD_CHECK -- a real game recorded:
# kestrel-record in a (virtual) X window, steered, fired and muted with xdotool for a few
# seconds and ended with Escape, must leave a new key script in its folder and print its name;
# the headless runner replays that script to the same state lines, all but the frame rate
# (which follows the wall clock, and with it the page's checksum in frames where the rate shown
# differs), the sound's running CRC included. What the window's audio device played (SDL's
# disk driver, writing a file) holds the replay's samples whole and in order (heard-check).
set -euo pipefail

fail() { echo "record test: FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/support/x_game.sh"

if [[ ${1:-} != --inside ]]; then
    [[ $# -eq 4 ]] || { echo "usage: $0 RECORD HEADLESS DATA_DIR HEARD_CHECK" >&2; exit 2; }
    record=$(realpath "$1") || fail "no recorder at $1"
    headless=$(realpath "$2") || fail "no headless runner at $2"
    data=$(realpath "$3") || fail "no data folder at $3"
    heard_check=$(realpath "$4") || fail "no heard-check at $4"
    [[ -x $record && -x $headless && -x $heard_check ]] || fail "$record, $headless or $heard_check is not an executable"
    [[ -f $data/kv.pal ]] || fail "no kv.pal in $data"
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$record" "$headless" "$data" "$heard_check"
fi
record=$2 headless=$3 data=$4 heard_check=$5

work=$(mktemp -d)
keep=0
cleanup() {
    [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null || true
    if ((keep)); then echo "record test: files kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap "exit 1" TERM INT

# The recording lands in the folder the game plays in: a copy of the data, so that the build's
# data folder gains no files.
mkdir "$work/play"
cp "$data"/* "$work/play/"
# See tests/window_test.sh: the X libraries' allocations are not the game's.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

cd "$work/play"
# A real audio sink: SDL's disk driver writes what the device plays to a file. It takes a buffer
# every 8 ms, a third faster than it plays, so that a moment's stall of its thread on a busy
# machine is soon caught up (a device that falls behind drops frames, by design).
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/heard.raw" SDL_DISKAUDIODELAY=8 \
    "$record" --state "$work/played.jsonl" >"$work/out.txt" 2>"$work/game.log" &
pid=$!

wait_for_window
xdotool mousemove --window "$wid" 320 240 2>/dev/null || true
timeout 3 xdotool windowfocus --sync "$wid" 2>/dev/null || true

# The ship flies in by itself for about two seconds; then a few seconds of steering and firing.
sleep 2.5
game_ended_early
play() { xdotool "$@"; }
play keydown Up;    sleep 0.4
play keydown space; sleep 0.5
play keyup Up keydown Right; sleep 0.5
play keydown Down;  sleep 0.4
play keyup Right keyup space keydown Left; sleep 0.5
play keyup Left keyup Down keydown space; sleep 0.3
play keydown m;     sleep 0.2
play keyup m keydown n; sleep 0.2
play keyup space keyup n; sleep 0.2
# A pause in the middle, which the recording and the replay must not see; then a tap of fire
# far shorter than a frame, which must count as held for one frame; then Escape while paused
# again, which ends the game at once.
play key P;         sleep 1
play key P;         sleep 0.3
play keydown space keyup space; sleep 0.3
play key P;         sleep 0.5
game_ended_early
play keydown Escape; sleep 0.1; play keyup Escape

wait_for_end
((rc == 0)) || { keep=1; fail "kestrel-record ended with code $rc: $(head -c 300 "$work/game.log")"; }

name=$(cat "$work/out.txt")
[[ $name != */* && -n $name && $(wc -l <"$work/out.txt") -eq 1 ]] ||
    { keep=1; fail "kestrel-record printed \"$name\", not one file name"; }
[[ -f $work/play/$name ]] || { keep=1; fail "no file $name in the folder the game played in"; }
read -r hash w1 seed w2 frames < "$work/play/$name" || true
[[ $hash == "#" && $w1 == seed && $w2 == frames && $seed =~ ^[0-9]+$ && $frames =~ ^[0-9]+$ ]] ||
    { keep=1; fail "$name does not begin with a \"# seed N frames N\" header: $(head -n1 "$work/play/$name")"; }
for key in up right down left space m n escape; do
    grep -Eq "^[0-9]+ .*\b$key\b" "$work/play/$name" ||
        { keep=1; fail "$name never holds $key, which was pressed"; }
done

# The tap: space held for one frame alone, after the keys had been let go.
awk '$2 == "-" && prev_space && $1 == prev + 1 { found = 1 } { prev = $1; prev_space = ($2 == "space" && NF == 2) }
     END { exit !found }' "$work/play/$name" ||
    { keep=1; fail "$name holds no tap of space for one frame: $(tail -n 4 "$work/play/$name" | tr '\n' '|')"; }

# The replay: from the script alone, as a player's bug report is replayed.
"$headless" --data "$work/play" --keys "$work/play/$name" --state "$work/replayed.jsonl" \
    --wav "$work/replayed.wav" 2>"$work/replay.log" ||
    { keep=1; fail "the replay failed: $(head -c 300 "$work/replay.log")"; }

# Line by line: equal once "fps" is taken out, and "page_crc" too where the rates differ.
if ! awk '
    function value(s, k) {
        if (match(s, "\"" k "\":-?[0-9]+")) return substr(s, RSTART + length(k) + 3, RLENGTH - length(k) - 3)
        return "none"
    }
    function without(s, k) { sub("\"" k "\":-?[0-9]+,", "", s); return s }
    NR == FNR { played[FNR] = $0; n = FNR; next }
    {
        m = FNR
        a = without(played[FNR], "fps"); b = without($0, "fps")
        if (value(played[FNR], "fps") != value($0, "fps")) { a = without(a, "page_crc"); b = without(b, "page_crc"); rates++ }
        if (a != b) {
            printf "frame %d differs:\n  played   %s\n  replayed %s\n", FNR, played[FNR], $0
            bad = 1
            exit 1
        }
    }
    END {
        if (bad) exit 1
        if (m != n) { printf "the game wrote %d state lines, the replay %d\n", n, m; exit 1 }
        printf "%d frames equal (the frame rate differed in %d)\n", n, rates
    }' "$work/played.jsonl" "$work/replayed.jsonl" >"$work/compare.txt"; then
    keep=1; fail "$(head -c 2000 "$work/compare.txt")"
fi
[[ $(wc -l <"$work/played.jsonl") -eq $frames ]] ||
    { keep=1; fail "the header says $frames frames, the game wrote $(wc -l <"$work/played.jsonl") state lines"; }
[[ -s $work/heard.raw ]] || { keep=1; fail "the audio device wrote nothing: $(head -c 300 "$work/game.log")"; }
"$heard_check" "$work/replayed.wav" "$work/heard.raw" >"$work/heard.txt" ||
    { keep=1; fail "what the window played: $(cat "$work/heard.txt")"; }
echo "record test: ok ($name, seed $seed: $(cat "$work/compare.txt"); $(cat "$work/heard.txt"))"
