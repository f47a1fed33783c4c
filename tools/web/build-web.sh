#!/usr/bin/env bash
# make web: the page in BUILD (default build-web): configures with emcmake against the wasm libraries of
# build-wasm-deps.sh (built once into the cache) and builds quillory.html, .js, .wasm and .data.
set -euo pipefail
BUILD="${1:-build-web}"
JOBS="${JOBS:-4}"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
. tools/web/env.sh
ROOT="$(JOBS=$JOBS tools/web/build-wasm-deps.sh | tail -1)"
if [ ! -f "$BUILD/build.ninja" ] || ! grep -qs "QUILLORY_WEB_SYSROOT:PATH=$ROOT\$" "$BUILD/CMakeCache.txt"; then
  emcmake cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_WEB_SYSROOT="$ROOT" >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS"
