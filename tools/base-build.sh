#!/usr/bin/env bash
# Builds targets of an earlier commit (BASE, 85ca5a1: the one the performance targets were set against) in a
# clone of its own under BUILD/base-BASE/, kept for later runs; prints that clone's build folder.
#   tools/base-build.sh BUILD TARGET...
set -euo pipefail
BUILD=$1
shift
BASE=${BASE:-85ca5a1}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
DIR="$BUILD/base-$BASE"
if [ ! -f "$DIR/build/build.ninja" ]; then
  if ! git -C "$ROOT" cat-file -e "$BASE^{commit}" 2>/dev/null; then
    echo "commit $BASE is not in this clone's history (a shallow clone?)" >&2
    exit 1
  fi
  echo "== building $BASE in $DIR (once)" >&2
  rm -rf "$DIR"
  mkdir -p "$DIR"
  git clone -q --no-checkout "$ROOT" "$DIR/src"
  git -C "$DIR/src" checkout -q --detach "$BASE"
  cmake -S "$DIR/src" -B "$DIR/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_TESTS=OFF \
    -DQUILLORY_BENCH=OFF > "$DIR/configure.log" || { echo "$BASE did not configure (see $DIR/configure.log)" >&2; exit 1; }
fi
cmake --build "$DIR/build" --target "$@" -j "$(nproc)" > "$DIR/build.log" ||
  { echo "$BASE did not build (see $DIR/build.log)" >&2; exit 1; }
echo "$DIR/build"
