#!/usr/bin/env bash
# tests/window_test.sh KESTREL DATA_DIR -- the real game in a real (virtual) X window: it maps,
# shows the status area with its texts in the bottom 80 rows, shows the pause sign after P,
# and ends with exit code 0 when Escape is held while paused; it plays its sound on a real
# audio sink (SDL's disk driver, writing a file), and without an audio device (SDL's dummy
# driver) or without a sound data file it says so in one line and plays on silently.
# Everything runs inside one xvfb-run call, so the game, xdotool and import
# share one display and its auth file.
set -euo pipefail

fail() { echo "window test: FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/support/x_game.sh"

if [[ ${1:-} != --inside ]]; then
    [[ $# -eq 2 ]] || { echo "usage: $0 KESTREL DATA_DIR" >&2; exit 2; }
    game=$(realpath "$1") || fail "no game at $1"
    data=$(realpath "$2") || fail "no data folder at $2"
    [[ -x $game ]] || fail "$game is not an executable"
    [[ -f $data/kv.pal ]] || fail "no kv.pal in $data"
    for tool in xvfb-run xdotool import convert; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$game" "$data"
fi
game=$2 data=$3

work=$(mktemp -d)
keep=0
cleanup() {
    [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null || true
    if ((keep)); then echo "window test: screenshot and game log kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap "exit 1" TERM INT

# The status area's background is palette entry 2; the screen shows 6-bit c as c * 255 / 63.
read -r r g b < <(od -An -tu1 -j8 -N3 "$data/kv.pal")
status=$(printf '%d,%d,%d' $(((r & 63) * 255 / 63)) $(((g & 63) * 255 / 63)) $(((b & 63) * 255 / 63)))

# In a sanitizer build, the libraries behind a real X window (D-Bus, the GL driver, unloaded
# before exit) keep allocations that LeakSanitizer reports as the game's; the game's own leaks
# are caught by the headless tests, which run the same code without them.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

cd "$data"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/heard.raw" "$game" 2>"$work/game.log" &
pid=$!

wait_for_window

# The first frames follow the mapping closely; allow a few seconds before judging the picture.
total=$((640 * 80)) have=0 others=0 size=
for _ in $(seq 1 25); do
    sleep 0.2
    game_ended_early
    # import asks for a mouse click when the window has gone: never let it wait.
    timeout 5 import -window "$wid" "$work/shot.png" 2>/dev/null || continue
    size=$(identify -format '%wx%h' "$work/shot.png")
    [[ $size == 640x480 ]] || continue
    # Pixels of the status colour in screen rows 400-479, from lines "COUNT: (R,G,B...) ...".
    have=$(convert "$work/shot.png" -crop 640x80+0+400 +repage -depth 8 -format %c histogram:info:- |
        sed -E 's/^ *([0-9]+): *\( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2,\3,\4/' |
        awk -v want="$status" '$2 == want { n += $1 } END { print n + 0 }')
    others=$((total - have))
    # Most of the area is the background, and some of it is not: the texts and the energy bar.
    if ((have * 2 > total && others >= 50)); then break; fi
done
[[ $size == 640x480 ]] || { keep=1; fail "the window is ${size:-not capturable}, not 640x480"; }
if ! ((have * 2 > total)); then
    keep=1; fail "only $have of $total pixels in rows 400-479 show the status colour rgb($status)"
fi
if ! ((others >= 50)); then
    keep=1; fail "rows 400-479 are all status colour rgb($status): no texts drawn there"
fi

# The game reads held keys once per frame: a press must last several frames.
xdotool mousemove --window "$wid" 320 240 2>/dev/null || true
timeout 3 xdotool windowfocus --sync "$wid" 2>/dev/null || true
# P pauses: the presentation draws its sign over the picture, white letters on a black band
# in the middle (224,224 to 416,256, the band 16 pixels wider all round).
xdotool key P; sleep 0.5
game_ended_early
timeout 5 import -window "$wid" "$work/paused.png" 2>/dev/null || { keep=1; fail "no picture of the paused window"; }
count() { # COLOUR: pixels of rgb(COLOUR) in the band
    convert "$work/paused.png" -crop 224x64+208+208 +repage -depth 8 -format %c histogram:info:- |
        sed -E 's/^ *([0-9]+): *\( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2,\3,\4/' |
        awk -v want="$1" '$2 == want { n += $1 } END { print n + 0 }'
}
white=$(count 255,255,255) black=$(count 0,0,0)
if ! ((white > 800 && black > 4000)); then
    keep=1; fail "no pause sign in the middle of the paused window ($white white, $black black pixels)"
fi
# Escape ends the paused game at once.
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape

wait_for_end
if ((rc != 0)); then keep=1; fail "the game ended with exit code $rc: $(head -c 300 "$work/game.log")"; fi
[[ -s $work/game.log ]] && { keep=1; fail "the game wrote on stderr: $(head -c 300 "$work/game.log")"; }
# The music plays from the first frame: the device wrote more than silence.
[[ $(tr -d '\000' <"$work/heard.raw" | wc -c) -gt 0 ]] ||
    { keep=1; fail "the audio device played nothing but silence"; }

# Short runs that must say one line about the sound and play on: sets rc.
short_run() {  # short_run FOLDER [VAR=VALUE...]
    local folder=$1
    shift
    (cd "$folder" && exec env "$@" "$game") 2>"$work/game.log" &
    pid=$!
    wait_for_window
    sleep 0.5
    game_ended_early
    timeout 3 xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
    wait_for_end
}
one_line() {  # one_line WHAT PATTERN: the run ended well with just that line on stderr
    if ((rc != 0)); then keep=1; fail "$1: the game ended with exit code $rc: $(head -c 300 "$work/game.log")"; fi
    if [[ $(grep -c . "$work/game.log") -ne 1 ]] || ! grep -q "$2" "$work/game.log"; then
        keep=1; fail "$1: the game should say so in one line, not: $(head -c 300 "$work/game.log")"
    fi
}
short_run "$data" SDL_AUDIODRIVER=dummy
one_line "without an audio device" "^kestrel: no audio device (.*); playing without sound$"
# Without the effects' data file, in a copy of the data folder.
mkdir "$work/nosound"
cp "$data"/* "$work/nosound/"
rm "$work/nosound/kv_sfx.dat"
short_run "$work/nosound" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
one_line "without kv_sfx.dat" "^kestrel: kv_sfx.dat: .*; playing without sound$"
echo "window test: ok (window mapped, status area rgb($status) with $others other pixels, the pause sign shown, exit code 0 after Escape while paused, sound heard, silent without an audio device or sound data)"
