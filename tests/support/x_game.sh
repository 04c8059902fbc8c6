# tests/support/x_game.sh -- sourced by the tests that drive the real game in a virtual X
# window. The test defines fail MESSAGE (ends it), starts the game as $pid with its stderr in
# $work/game.log, and sets keep=1 to keep $work for a look after a failure.

# Ends the test when the game has ended before it was asked to.
game_ended_early() {
    kill -0 "$pid" 2>/dev/null && return
    wait "$pid" && rc=0 || rc=$?
    pid= keep=1
    fail "the game ended with code $rc before Escape was pressed: $(head -c 300 "$work/game.log")"
}

# Sets wid to the game's window once it maps, as long as the game lives, for 15 s at most.
wait_for_window() {
    wid=
    for _ in $(seq 1 150); do
        wid=$(xdotool search --onlyvisible --name '^Kestrel$' 2>/dev/null | head -n1) || true
        [[ -n $wid ]] && return
        game_ended_early
        sleep 0.1
    done
    keep=1
    fail "no window titled Kestrel mapped within 15 s"
}

# After Escape: the game must end within 5 s; sets rc to its exit code.
wait_for_end() {
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        keep=1
        fail "the game is still running 5 s after Escape was held"
    fi
    wait "$pid" && rc=0 || rc=$?
    pid=
}
