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
# shot N FRAME: the screen of frame FRAME as docs/screenshot-N.png (a run ends at that frame).
shot() {
  "$top/build/kestrel-headless" --data "$top/build/data" --seed 2026 --keys "$out/keys.txt" \
    --frames "$2" --png "$out" --png-every "$2"
  cp "$out/$(printf 'frame-%06d.png' "$2")" "$top/docs/screenshot-$1.png"
}
shot 1 315    # the launch hangar: the serpent and its trail, a straight flyer, missiles leaving
shot 2 3370   # the caverns: a serpent flashing under fire inside its own stream of bullets
shot 3 5740   # the pillars: the stay-right flyer behind its wide ring, a straight one standing
echo "docs/screenshot-1.png .. docs/screenshot-3.png written"
