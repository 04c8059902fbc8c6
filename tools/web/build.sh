#!/usr/bin/env bash
# tools/web/build.sh -- builds the page into build-web/site/: the native build's data folder
# first (its asset tool runs on this machine), then the game with Emscripten. Expects the
# packages of tools/setup.sh --web and a configured native build (tools/setup.sh does that).
set -euo pipefail
cd "$(dirname "$0")/../.."

# Debian's emcc runs its JavaScript tools with the node on PATH; one that is not Debian's own
# does not look in Debian's module folder, where emcc's acorn parser is.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

cmake --build --preset default --target data
[[ -f build-web/build.ninja ]] || emcmake cmake --preset web
cmake --build --preset web
