#!/usr/bin/env bash
# tools/golden.sh NAME -- records the expected states of the replay tests/golden/NAME.keys into
# tests/golden/NAME.jsonl from the current build. The script's header ("# seed N frames N")
# gives the seed and the length. Run it for a new replay, or when a change of the game's
# behaviour is intended, and say why in the commit.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if (($# != 1)); then
  echo "usage: tools/golden.sh NAME   (one of: $(cd "$top/tests/golden" && ls *.keys | sed 's/\.keys$//' | tr '\n' ' '))" >&2
  exit 2
fi
keys="$top/tests/golden/$1.keys"
[[ -f $keys ]] || { echo "tools/golden.sh: $keys: no such key script" >&2; exit 2; }
grep -Eq '^[[:space:]]*#[[:space:]]*(seed|frames)\b' "$keys" ||
  { echo "tools/golden.sh: $keys: no '# seed N frames N' header" >&2; exit 2; }
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
"$top/build/kestrel-headless" --data "$top/build/data" --keys "$keys" --state "$tmp"
# Every 25th frame is enough to place a difference; the test names the first one that differs.
awk 'NR % 25 == 0' "$tmp" > "$top/tests/golden/$1.jsonl"
echo "tests/golden/$1.jsonl: $(wc -l < "$top/tests/golden/$1.jsonl") frames"
