#!/usr/bin/env bash
# tools/setup.sh [--test | --ci] -- the set-up behind ./play, ./test and .ci/run on Debian 12:
# installs the packages that are missing (with sudo when not root), then configures build/.
# Alone it installs what the game needs and, unless build/ is configured already (by ./test),
# configures it for the game alone (preset play: no tests, no benchmarks).
# --test adds the test and benchmark libraries and what the window test needs (a virtual X
# server, xdotool, ImageMagick), clang with its libFuzzer and sanitizer runtimes (the fuzz
# harnesses and the second compiler of the determinism check) and valgrind (tools/cost.sh),
# and configures build/ with everything (preset default).
# --ci adds cppcheck to --test.
# With --test or --ci, KESTREL_PRESET names the configure preset (default: default).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev)
if [[ $mode == --test || $mode == --ci ]]; then
    packages+=(nlohmann-json3-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick xauth
               clang libclang-rt-14-dev valgrind)
fi
[[ $mode == --ci ]] && packages+=(cppcheck)

missing=()
for p in "${packages[@]}"; do
    [[ $(dpkg -s "$p" 2>/dev/null) == *"Status: install ok installed"* ]] || missing+=("$p")
done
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

if [[ -n $mode ]]; then
    cmake --preset "${KESTREL_PRESET:-default}"
elif [[ ! -f build/CMakeCache.txt ]]; then
    cmake --preset play
fi
