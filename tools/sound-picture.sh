#!/usr/bin/env bash
# Regenerates the README's picture of the sound: the spectrogram of the first ten seconds of
# the reference flight (tests/golden/flight.keys), one column a frame, mixed by the headless
# runner. The same seed and keys give the same samples, so the same picture. Run from the top of
# the project after a build (./test).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$top/build/kestrel-headless" --data "$top/build/data" --keys "$top/tests/golden/flight.keys" --frames 600 \
    --wav "$out/flight.wav"
mkdir -p "$top/docs"
"$top/build/kestrel-sonogram" --hop 800 "$out/flight.wav" "$top/docs/sound-flight.png"
echo "docs/sound-flight.png written"
