#!/usr/bin/env bash
# Regenerates the README's screenshots with the headless runner: the same seed and keys give
# the same pictures. Run from the top of the project after a build (./test or ./play).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat > "$out/keys.txt" <<'KEYS'
# fly in, climb, then hold still and fire
1 -
112 space up
170 space right
230 space down
300 space
KEYS
mkdir -p "$top/docs"
# shot N FRAME: the screen of frame FRAME of this run, to become docs/screenshot-N.png (the run
# ends there, so each picture costs only the frames up to it). The rule of every picture: the
# ship is drawn in it, not blinking after a hit and inside the view, so a caption about the
# ship shows the ship. A frame that breaks it stops the script before any picture is replaced.
shot() {
  "$top/build/kestrel-headless" --data "$top/build/data" --seed 2026 --keys "$out/keys.txt" \
    --frames "$2" --png "$out" --png-every "$2" --state "$out/state.jsonl"
  local ship
  ship=$(tail -n 1 "$out/state.jsonl" | grep -o '"ship":{[^}]*}')
  if ! awk -v s="$ship" 'BEGIN {
        n = split(s, f, /[{},:]/)
        for (i = 1; i < n; ++i) v[f[i]] = f[i + 1]
        exit !(v["\"draw_mode\""] != 4 && v["\"x\""] >= 0 && v["\"x\""] <= 320 - 28 &&
               v["\"y\""] >= 0 && v["\"y\""] <= 200 - 15) }'; then
    echo "tools/screenshots.sh: picture $1, frame $2: the ship is not drawn there ($ship); choose another frame" >&2
    exit 1
  fi
  mv "$out/$(printf 'frame-%06d.png' "$2")" "$out/screenshot-$1.png"
}
shot 1 682    # a wall of mines comes in round the mothership and its ring of orbs, hornets' bullets in the air
shot 2 2069   # mines diving at the ship, one of them bursting
shot 3 703    # hornets firing at the ship
shot 4 306    # the launch hangar: the serpent and its trail, the gunship and their bullets
shot 5 937    # a serpent flashing white under fire at the top right, its trail behind it, its bullets all round
shot 6 5524   # the girders: the watcher inside its wide ring, under fire
cp "$out"/screenshot-[1-6].png "$top/docs/"
echo "docs/screenshot-1.png .. docs/screenshot-6.png written"
