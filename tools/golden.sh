#!/usr/bin/env bash
# Rewrites the reference flight's expected states (tests/golden/flight.jsonl) from the current
# build. Run it only when a change of the game's behaviour is intended, and say why in the commit.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
"$top/build/kestrel-headless" --data "$top/build/data" --seed 2027 --frames 700 \
  --keys "$top/tests/golden/flight.keys" --state "$tmp"
# Every 25th frame is enough to place a difference; the test names the first one that differs.
awk 'NR % 25 == 0' "$tmp" > "$top/tests/golden/flight.jsonl"
echo "tests/golden/flight.jsonl: $(wc -l < "$top/tests/golden/flight.jsonl") frames"
