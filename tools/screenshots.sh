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
# Frames picked from this run: a wall of kamikazes entering with aimed bullets in the air
# (674), the ship in the middle of bursting kamikazes (4630), wave flyers firing at it (5328).
"$top/build/kestrel-headless" --data "$top/build/data" --seed 2026 --keys "$out/keys.txt" \
  --frames 5328 --png "$out" --png-every 2
mkdir -p "$top/docs"
cp "$out/frame-000674.png" "$top/docs/screenshot-1.png"
cp "$out/frame-004630.png" "$top/docs/screenshot-2.png"
cp "$out/frame-005328.png" "$top/docs/screenshot-3.png"
echo "docs/screenshot-1.png .. docs/screenshot-3.png written"
