#!/usr/bin/env bash
# tools/setup.sh [--web | --test | --ci] -- the set-up behind ./play, ./web, ./test and .ci/run
# on Debian 12: installs the packages that are missing (with sudo when not root), then
# configures build/. Alone it installs what the game needs and, unless build/ is configured
# already (by ./test), configures it for the game alone (preset play: no tests, no benchmarks).
# --web adds Emscripten, Node.js and the headers the page takes from Debian's libraries for
# the browser build, and configures build/ as alone.
# --test adds the test and benchmark libraries, what the window test needs (a virtual X
# server, xdotool, ImageMagick), clang with its libFuzzer and sanitizer runtimes (the fuzz
# harnesses and the second compiler of the determinism check), valgrind (tools/cost.sh) and
# what the browser test needs (the --web packages, Chromium, and playwright-core from npm into
# tests/web/), and configures build/ with everything (preset default).
# --ci adds cppcheck to --test, and what the other-machine checks need: the arm64 architecture
# (dpkg --add-architecture), Debian's aarch64 cross compiler, qemu-user, and the arm64 builds
# of the libraries the headless runner and the tests link (tools/cross/).
# With --test or --ci, KESTREL_PRESET names the configure preset (default: default).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev)
if [[ $mode == --test || $mode == --ci ]]; then
    packages+=(nlohmann-json3-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick xauth
               clang libclang-rt-14-dev valgrind)
fi
[[ $mode == --ci ]] && packages+=(cppcheck g++-aarch64-linux-gnu qemu-user libpng-dev:arm64 zlib1g-dev:arm64
                                  libgtest-dev:arm64 libgmock-dev:arm64)
web=(emscripten nodejs nlohmann-json3-dev zlib1g-dev)
[[ $mode == --web ]] && packages+=("${web[@]}")
[[ $mode == --test || $mode == --ci ]] && packages+=("${web[@]}" chromium)

missing=()
for p in "${packages[@]}"; do
    [[ $(dpkg -s "$p" 2>/dev/null) == *"Status: install ok installed"* ]] || missing+=("$p")
done
# npm comes with a Node.js from elsewhere; Debian's Node.js has it as a package of its own.
[[ $mode == --test || $mode == --ci ]] && ! command -v npm >/dev/null && missing+=(npm)
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    as_root=()
    if ((EUID != 0)); then
        command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
        as_root=(sudo)
    fi
    # The arm64 libraries come through multiarch: the architecture first, then its lists.
    if [[ $mode == --ci ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
        "${as_root[@]}" dpkg --add-architecture arm64
    fi
    "${as_root[@]}" apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

if [[ $mode == --test || $mode == --ci ]]; then
    cmake --preset "${KESTREL_PRESET:-default}"
    # The browser test's one npm package, as the lock file pins it, when that has changed
    # (no browser is downloaded: the test runs Debian's Chromium).
    if [[ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]]; then
        (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    fi
elif [[ ! -f build/CMakeCache.txt ]]; then
    cmake --preset play
fi
