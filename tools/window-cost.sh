#!/usr/bin/env bash
# tools/window-cost.sh [SECONDS] -- what the real window costs the machine, beside a light peer:
# Kestrel's window and Debian's kobodeluxe (a light 2D shoot-'em-up, installed here if it is
# missing) run at the same time in one virtual X server (Xvfb, no GPU), each with fire held for
# SECONDS (default 60). Prints, for both, the processor time used over those seconds (utime +
# stime from /proc, as ps reads them) and the resident memory at their end (VmRSS), their
# ratios, Kestrel's frame intervals and time to the first picture (from `kestrel --stats`),
# and Kestrel's processor use while paused for 10 s (WINDOW_COST_SHOT=FILE.png also keeps a
# picture of the screen half way). Not part of .ci/run: it takes minutes and
# its figures depend on the machine's load (printed with them).
# Both games pause when they lose the keyboard's focus: kobodeluxe keeps it, Kestrel is resumed
# with a click, and both get their keys sent to their windows (xdotool --window).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} != --inside ]]; then
    secs=${1:-60}
    [[ $secs =~ ^[1-9][0-9]*$ ]] || { echo "window-cost: SECONDS must be a whole number above 0, not \"$secs\"" >&2; exit 2; }
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null || { echo "window-cost: $tool is missing (tools/setup.sh --test installs it)" >&2; exit 1; }
    done
    if [[ ! -x /usr/games/kobodl ]]; then
        echo "window-cost: installing the peer, Debian's kobodeluxe" >&2
        sudo=; ((EUID == 0)) || sudo=sudo
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y kobodeluxe >/dev/null
    fi
    cmake --build --preset default --target kestrel data >/dev/null
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$secs"
fi
secs=$2

work=$(mktemp -d)
pids=()
cleanup() {
    # kobodeluxe may outlive a plain kill once its X server has gone: then it is killed for good.
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do
        for _ in $(seq 1 20); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Sets wid to the visible window whose name matches $1, for 15 s at most.
find_window() {
    wid=
    for _ in $(seq 1 150); do
        wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [[ -n $wid ]] && return
        sleep 0.1
    done
    echo "window-cost: no window named $1 within 15 s" >&2
    exit 1
}
# Processor seconds used by process $1 so far (utime + stime, in clock ticks in /proc).
cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Kestrel first: a window maps with the focus, and the one that loses it pauses. Kestrel's
# pause (from losing it to the peer) is undone with a click; the peer keeps the focus.
cd "$top/build/data"
../kestrel --stats >"$work/stats.txt" 2>"$work/kestrel.log" &
ours=$!
pids+=("$ours")
find_window '^Kestrel$'
ours_wid=$wid
xdotool windowmove "$ours_wid" 640 0
ours_key() { xdotool "$1" --window "$ours_wid" "$2" 2>/dev/null; }

# The peer: no sound (neither game has any here), its skill menu passed with Return, fire held
# (xdotool complains of Xvfb's focus without a window manager; harmless).
mkdir -p "$work/kobo"
HOME="$work/kobo" /usr/games/kobodl -nosound -nomusic -countdown 0 >"$work/kobo.log" 2>&1 &
kobo=$!
pids+=("$kobo")
find_window 'Kobo Deluxe'
kobo_wid=$wid
xdotool windowmove "$kobo_wid" 0 0
xdotool mousemove 320 240
xdotool windowfocus --sync "$kobo_wid" 2>/dev/null || true
sleep 1.5
# Three to start a game; it starts paused, and the fourth resumes it.
for _ in 1 2 3 4; do xdotool key --window "$kobo_wid" Return 2>/dev/null; sleep 1; done
xdotool keydown --window "$kobo_wid" space 2>/dev/null
xdotool click --window "$ours_wid" 1 2>/dev/null
ours_key keydown space

ours0=$(cpu_seconds "$ours") kobo0=$(cpu_seconds "$kobo") t0=$(date +%s.%N)
if [[ -n ${WINDOW_COST_SHOT:-} ]]; then
    # WINDOW_COST_SHOT=FILE.png: the whole screen half way, to see both games playing.
    sleep "$((secs / 2))"
    import -window root "$WINDOW_COST_SHOT"
    sleep "$((secs - secs / 2))"
else
    sleep "$secs"
fi
ours1=$(cpu_seconds "$ours") kobo1=$(cpu_seconds "$kobo") t1=$(date +%s.%N)
ours_rss=$(rss_mb "$ours") kobo_rss=$(rss_mb "$kobo")
load=$(cut -d' ' -f1-3 /proc/loadavg)
ours_key keyup space

# Paused, the game should sleep.
ours_key key P
sleep 1
p0=$(cpu_seconds "$ours") pt0=$(date +%s.%N)
sleep 10
p1=$(cpu_seconds "$ours") pt1=$(date +%s.%N)
ours_key key Escape
for _ in $(seq 1 50); do kill -0 "$ours" 2>/dev/null || break; sleep 0.1; done
ended=0
wait "$ours" || ended=$?
pids=("$kobo")  # waited for, Kestrel's id is free for another process now: never kill it again
((ended == 0)) || { echo "window-cost: kestrel failed: $(head -c 300 "$work/kestrel.log")" >&2; exit 1; }

awk -v o0="$ours0" -v o1="$ours1" -v k0="$kobo0" -v k1="$kobo1" -v t0="$t0" -v t1="$t1" \
    -v orss="$ours_rss" -v krss="$kobo_rss" -v p0="$p0" -v p1="$p1" -v pt0="$pt0" -v pt1="$pt1" \
    -v secs="$secs" -v load="$load" -v cores="$(nproc)" 'BEGIN {
    wall = t1 - t0; o = (o1 - o0) / wall * 100; k = (k1 - k0) / wall * 100
    printf "fire held %d s in one Xvfb server; load average %s on %d cores\n", secs, load, cores
    printf "| | kestrel | kobodeluxe | ratio |\n|---|---|---|---|\n"
    printf "| processor use | %.1f%% of a core | %.1f%% of a core | %.2fx |\n", o, k, (k > 0 ? o / k : 0)
    printf "| resident memory (VmRSS) | %s MB | %s MB | %.2fx |\n", orss, krss, (krss > 0 ? orss / krss : 0)
    printf "kestrel paused for 10 s: %.2f%% of a core\n", (p1 - p0) / (pt1 - pt0) * 100
}'
cat "$work/stats.txt"
