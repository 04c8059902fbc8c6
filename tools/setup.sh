#!/usr/bin/env bash
# tools/setup.sh [--test|--web] -- the set-up behind ./play, ./test and ./web on Debian 12:
# installs the packages that are missing (with sudo when not root), then configures the
# default build. --web adds Emscripten and Node.js for the browser build; --test adds what the
# window test needs (a virtual X server, xdotool, ImageMagick) and the browser test (the web
# packages, Chromium, and playwright-core from npm in tests/web/).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev
          libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev)
web=(emscripten nodejs)
[[ ${1:-} == --web ]] && packages+=("${web[@]}")
[[ ${1:-} == --test ]] && packages+=(xvfb xdotool imagemagick xauth "${web[@]}" chromium)

missing=()
for p in "${packages[@]}"; do
    [[ $(dpkg -s "$p" 2>/dev/null) == *"Status: install ok installed"* ]] || missing+=("$p")
done
# npm comes with a Node.js from elsewhere; Debian's Node.js has it as a package of its own.
[[ ${1:-} == --test ]] && ! command -v npm >/dev/null && missing+=(npm)
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    as_root=()
    if ((EUID != 0)); then
        command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
        as_root=(sudo)
    fi
    "${as_root[@]}" apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

cmake --preset default

# The browser test's one npm package, as the lock file pins it (no browser is downloaded:
# the test runs Debian's Chromium).
if [[ ${1:-} == --test && ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
