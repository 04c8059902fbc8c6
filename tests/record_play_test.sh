#!/usr/bin/env bash
# tests/record_play_test.sh RECORD HEADLESS STATEDIFF DATA_DIR HEARD_CHECK -- a real game
# recorded: kestrel-record in a (virtual) X window, steered, fired and muted with xdotool for a
# few seconds and ended with Escape, must leave a new key script in its folder and print its
# name; the headless runner replays that script to the same state lines, all but the frame
# rate (which follows the wall clock, and with it the page's checksum in frames where the rate
# shown differs), the sound's running CRC included. What the window's audio device played
# (SDL's disk driver, writing a file) holds the replay's samples whole and in order (heard-check).
set -euo pipefail

fail() { echo "record test: FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/support/x_game.sh"

if [[ ${1:-} != --inside ]]; then
    [[ $# -eq 5 ]] || { echo "usage: $0 RECORD HEADLESS STATEDIFF DATA_DIR HEARD_CHECK" >&2; exit 2; }
    record=$(realpath "$1") || fail "no recorder at $1"
    headless=$(realpath "$2") || fail "no headless runner at $2"
    statediff=$(realpath "$3") || fail "no state comparer at $3"
    data=$(realpath "$4") || fail "no data folder at $4"
    heard_check=$(realpath "$5") || fail "no heard-check at $5"
    [[ -x $record && -x $headless && -x $heard_check ]] || fail "$record, $headless or $heard_check is not an executable"
    [[ -f $data/kv.pal ]] || fail "no kv.pal in $data"
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$record" "$headless" "$statediff" "$data" "$heard_check"
fi
record=$2 headless=$3 statediff=$4 data=$5 heard_check=$6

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

# Line by line through the one comparer: equal once "fps" is taken out, and "page_crc" too
# where the rates differ.
"$statediff" --ignore fps --ignore-where-differs fps:page_crc "$work/played.jsonl" "$work/replayed.jsonl" \
    >"$work/compare.txt" 2>&1 || { keep=1; fail "the replay parts from the game: $(head -c 2000 "$work/compare.txt")"; }
[[ $(wc -l <"$work/played.jsonl") -eq $frames ]] ||
    { keep=1; fail "the header says $frames frames, the game wrote $(wc -l <"$work/played.jsonl") state lines"; }
[[ -z $(find "$work/play" -name '*.part') ]] || { keep=1; fail "the streamed copy was left beside $name"; }
[[ -s $work/heard.raw ]] || { keep=1; fail "the audio device wrote nothing: $(head -c 300 "$work/game.log")"; }
"$heard_check" "$work/replayed.wav" "$work/heard.raw" >"$work/heard.txt" ||
    { keep=1; fail "what the window played: $(cat "$work/heard.txt")"; }
echo "record test: ok ($name, seed $seed: $frames frames equal but for the frame rate; $(cat "$work/heard.txt"))"

# A folder the game cannot be kept in is refused before play, in one line that names it and
# --out; a disk that fills up during play still keeps the game. We run as root in CI: a
# small tmpfs, remounted read-only for the first case; skipped where mounting is refused.
disk=$work/disk
mkdir "$disk"
if ! mount -t tmpfs -o size=200k tmpfs "$disk" 2>/dev/null; then
    echo "record test: the read-only and full-disk cases are skipped (mounting a tmpfs is refused here)"
    exit 0
fi
trap 'umount "$disk" 2>/dev/null || true; cleanup' EXIT
refused() {  # refused WHAT: kestrel-record must end at once, exit 1, one line, no window
    local out
    out=$("$record" --out "$disk" 2>&1 >/dev/null) && fail "$1: kestrel-record started"
    [[ $(wc -l <<<"$out") -eq 1 && $out == *"cannot write the recording in $disk ("*"); choose another folder with --out DIR" ]] ||
        fail "$1: kestrel-record said: $out"
    [[ -z $(ls -A "$disk") || $1 == "a full disk" ]] || fail "$1: files were left: $(ls -A "$disk")"
    echo "record test: $1 refused before play: ${out#kestrel-record: }"
}
mount -o remount,ro "$disk"
refused "a read-only folder"
mount -o remount,rw "$disk"
dd if=/dev/zero of="$disk/filler" bs=1k count=400 2>/dev/null || true
refused "a full disk"
[[ -z $(find "$disk" -name '*.part') ]] || fail "a full disk: a streamed copy was left"
# Room for the recording but not for the state lines (a few kilobytes a frame).
rm "$disk/filler"
dd if=/dev/zero of="$disk/filler" bs=1k count=150 2>/dev/null
"$record" --out "$disk" --state "$disk/played.jsonl" >"$work/out.txt" 2>"$work/game.log" &
pid=$!
wait_for_window
sleep 2
game_ended_early
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
wait_for_end
((rc == 1)) || fail "the disk filled up: exit $rc, not 1: $(head -c 300 "$work/game.log")"
grep -q "played.jsonl: cannot be written (No space left on device)" "$work/game.log" ||
    fail "the disk filled up: no line names the state file: $(head -c 300 "$work/game.log")"
[[ ! -e $disk/played.jsonl ]] || fail "the disk filled up: a cut state file was left"
name=$(cat "$work/out.txt")
[[ -f $disk/$name && -z $(find "$disk" -name '*.part') ]] || fail "the disk filled up: the game was not kept ($(ls "$disk"))"
"$headless" --data "$work/play" --keys "$disk/$name" --state /dev/null 2>"$work/replay.log" ||
    fail "the disk filled up: the kept game does not replay: $(head -c 300 "$work/replay.log")"
echo "record test: a disk that filled up during play kept the game ($name)"
