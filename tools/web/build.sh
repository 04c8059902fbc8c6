#!/usr/bin/env bash
# tools/web/build.sh [DATA_DIR] -- builds the page into build-web/site/ around the built data
# folder DATA_DIR. Without it, it first has the native build in build/ make build/data (the
# asset tool runs on this machine, not in the browser). Expects the packages of
# tools/setup.sh --web, and build/ configured when DATA_DIR is not given (setup does that).
set -euo pipefail
cd "$(dirname "$0")/../.."

# Debian's emcc runs its JavaScript tools with the node on PATH; one that is not Debian's own
# does not look in Debian's module folder, where emcc's acorn parser is.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

data=${1:-}
if [[ -z $data ]]; then
    cmake --build build --target data
    data=build/data
fi
data=$(realpath "$data")
# Configured once, and again only for another data folder.
if ! grep -qxF "KESTREL_DATA_DIR:PATH=$data" build-web/CMakeCache.txt 2>/dev/null; then
    emcmake cmake --preset web -DKESTREL_DATA_DIR="$data"
fi
cmake --build --preset web
