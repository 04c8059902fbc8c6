#!/usr/bin/env bash
# Regenerates the README's screenshots with the headless runner: the same seed and keys give
# the same pictures. Run from the top of the project after a build (./test or ./play).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat > "$out/keys.txt" <<'KEYS'
# fly in, then weave up and down while firing
1 -
112 space up
170 space right
230 space down
300 space
KEYS
mkdir -p "$top/docs"
# shot N FRAME: the screen of frame FRAME of this run as docs/screenshot-N.png (the run ends
# there, so each picture costs only the frames up to it).
shot() {
  "$top/build/kestrel-headless" --data "$top/build/data" --seed 2026 --keys "$out/keys.txt" \
    --frames "$2" --png "$out" --png-every "$2"
  cp "$out/$(printf 'frame-%06d.png' "$2")" "$top/docs/screenshot-$1.png"
}
shot 1 674    # a wall of kamikazes entering with aimed bullets in the air
shot 2 4627   # the ship in the middle of bursting kamikazes
shot 3 5328   # wave flyers firing at it
shot 4 350    # the launch hangar: the serpent and its trail, the gunship and their bullets
shot 5 3370   # the caverns: a serpent flashing under fire inside its own stream of bullets
shot 6 5740   # the girders: the watcher behind its wide ring, the gunship standing before it
echo "docs/screenshot-1.png .. docs/screenshot-6.png written"
