#!/usr/bin/env bash
# tests/web/web_test.sh HEADLESS DATA_DIR -- builds the page (tools/web/build.sh) and runs the
# browser test against it in Debian's Chromium, with HEADLESS (kestrel-headless) as the
# reference for its replays. The frame cost it measures is kept in build-web/frame-cost.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)

fail() { echo "web test: FAIL: $*" >&2; exit 1; }
[[ $# -eq 2 ]] || { echo "usage: $0 HEADLESS DATA_DIR" >&2; exit 2; }
headless=$(realpath "$1") || fail "no kestrel-headless at $1"
data=$(realpath "$2") || fail "no data folder at $2"
chromium=$(command -v chromium) || fail "chromium is not installed (tools/setup.sh --test installs it)"
[[ -d $top/tests/web/node_modules/playwright-core ]] ||
    fail "playwright-core is not installed in tests/web (tools/setup.sh --test installs it)"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$top/tools/web/build.sh" "$data" > "$log" 2>&1 || { cat "$log" >&2; fail "the page did not build"; }

cd "$top/tests/web"
node --test-reporter=tap web_test.mjs -- --site "$top/build-web/site" --headless "$headless" \
    --data "$data" --golden "$top/tests/golden" --chromium "$chromium" --report "$top/build-web/frame-cost.txt"
