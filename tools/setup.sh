#!/usr/bin/env bash
# tools/setup.sh [--test] -- the set-up behind ./play and ./test on Debian 12: installs the
# packages that are missing (with sudo when not root), then configures the default build.
# --test adds what the window test needs (a virtual X server, xdotool, ImageMagick), what the
# fuzzing and the second compiler need (clang with its libFuzzer and sanitizer runtimes) and
# callgrind for tools/cost.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev
          libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev)
[[ ${1:-} == --test ]] && packages+=(xvfb xdotool imagemagick xauth clang libclang-rt-14-dev valgrind)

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

cmake --preset default
