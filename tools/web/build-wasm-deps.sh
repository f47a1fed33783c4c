#!/usr/bin/env bash
# Compiles the web build's C and C++ libraries (SDL2, FreeType, HarfBuzz, Bullet's collision part and
# LinearMath, Clipper) for wasm with Debian's emscripten, from the Debian source packages of the versions the
# desktop build links. The result is a small sysroot in the user's cache, outside the checkout; a second run
# with the same script and compiler returns at once.
#   tools/web/build-wasm-deps.sh            builds what is missing, prints the sysroot's path last
#   tools/web/build-wasm-deps.sh --print    prints the sysroot's path (empty when it is not built)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
CACHE="$QUILLORY_WEB_CACHE"
JOBS="${JOBS:-4}"
# The sysroot's name carries this script's and the compiler's fingerprints: changing either rebuilds.
KEY="$( (cat "${BASH_SOURCE[0]}"; emcc --version 2>/dev/null | head -1) | sha256sum | cut -c1-12)"
ROOT="$CACHE/sysroot-$KEY"

if [ "${1:-}" = "--print" ]; then
  [ -f "$ROOT/.complete" ] && echo "$ROOT"
  exit 0
fi
if [ -f "$ROOT/.complete" ]; then
  echo "$ROOT"
  exit 0
fi

log() { echo "[web-deps] $*" >&2; }
SRC="$CACHE/src"
WORK="$ROOT.work"
# Sysroots of earlier fingerprints are of no further use.
rm -rf "$CACHE"/sysroot-*
mkdir -p "$SRC" "$WORK" "$ROOT/include" "$ROOT/lib"

# Source packages: a deb-src twin of the machine's own Debian entries, so the versions are those installed.
fetch_sources() {
  local need=0 p
  for p in libsdl2 freetype harfbuzz bullet libpolyclipping; do
    ls "$SRC"/"$p"_*.dsc >/dev/null 2>&1 || need=1
  done
  [ $need -eq 0 ] && return
  if ! apt-get source --help >/dev/null 2>&1 || ! command -v dpkg-source >/dev/null; then
    log "dpkg-dev is needed for apt-get source"
    exit 1
  fi
  local list=/etc/apt/sources.list.d/quillory-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    local SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    log "adding deb-src entries for the machine's Debian sources ($list)"
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
      sed 's/^Types: deb$/Types: deb-src/' | $SUDO tee "$list" >/dev/null
    if [ ! -s "$list" ] && [ -f /etc/apt/sources.list ]; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/quillory-deb-src.list >/dev/null
      $SUDO rm -f "$list"
    fi
    $SUDO apt-get update -qq
  fi
  (cd "$SRC" && apt-get source -qq --download-only libsdl2 freetype harfbuzz bullet libpolyclipping)
}

unpack() {  # unpack PACKAGE -> prints the unpacked folder (Debian's patches applied)
  local dsc
  dsc="$(ls "$SRC"/"$1"_*.dsc | sort | tail -1)"
  local dir="$WORK/$1"
  dpkg-source -q -x "$dsc" "$dir" >/dev/null 2>&1
  echo "$dir"
}

CFLAGS_WASM="-O2 -fwasm-exceptions"

build_freetype() {
  local s; s="$(unpack freetype)"
  log "FreeType"
  emcmake cmake -S "$s" -B "$WORK/freetype-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$CFLAGS_WASM" -DCMAKE_INSTALL_PREFIX="$ROOT" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON >/dev/null
  cmake --build "$WORK/freetype-build" -j "$JOBS" >/dev/null
  cmake --install "$WORK/freetype-build" >/dev/null
}

build_harfbuzz() {
  local s; s="$(unpack harfbuzz)"
  log "HarfBuzz"
  # The one-file form of the library: the engine shapes with the OpenType functions alone.
  em++ $CFLAGS_WASM -std=c++17 -fno-rtti -DHB_NO_MT -c "$s/src/harfbuzz.cc" -o "$WORK/harfbuzz.o"
  emar rcs "$ROOT/lib/libharfbuzz.a" "$WORK/harfbuzz.o"
  mkdir -p "$ROOT/include/harfbuzz"
  cp "$s"/src/hb.h "$s"/src/hb-*.h "$ROOT/include/harfbuzz/"
}

build_bullet() {
  local s; s="$(unpack bullet)"
  log "Bullet (collision, LinearMath)"
  local lib objs f o
  for lib in LinearMath BulletCollision; do
    objs=()
    mkdir -p "$WORK/bullet-$lib"
    while IFS= read -r f; do
      o="$WORK/bullet-$lib/$(echo "${f#$s/src/}" | tr / _).o"
      objs+=("$o")
      echo "em++ $CFLAGS_WASM -I$s/src -c $f -o $o"
    done < <(find "$s/src/$lib" -name '*.cpp' | sort) | xargs -P "$JOBS" -I{} sh -c '{}'
    objs=("$WORK/bullet-$lib"/*.o)
    emar rcs "$ROOT/lib/lib$lib.a" "${objs[@]}"
  done
  mkdir -p "$ROOT/include/bullet"
  (cd "$s/src" && find . -name '*.h' -exec cp --parents {} "$ROOT/include/bullet/" \;)
}

build_clipper() {
  local s; s="$(unpack libpolyclipping)"
  log "Clipper"
  em++ $CFLAGS_WASM -c "$s/cpp/clipper.cpp" -o "$WORK/clipper.o"
  emar rcs "$ROOT/lib/libpolyclipping.a" "$WORK/clipper.o"
  mkdir -p "$ROOT/include/polyclipping"
  cp "$s/cpp/clipper.hpp" "$ROOT/include/polyclipping/"
}

build_sdl2() {
  local s; s="$(unpack libsdl2)"
  log "SDL2 (emscripten video and audio drivers)"
  emcmake cmake -S "$s" -B "$WORK/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$CFLAGS_WASM" -DCMAKE_INSTALL_PREFIX="$ROOT" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >/dev/null
  cmake --build "$WORK/sdl2-build" -j "$JOBS" >/dev/null
  cmake --install "$WORK/sdl2-build" >/dev/null
}

{
  fetch_sources
  # HarfBuzz is one long compile: it runs beside the others.
  build_harfbuzz &
  hb=$!
  build_freetype
  build_bullet
  build_clipper
  build_sdl2
  wait $hb
} >&2
rm -rf "$WORK"
touch "$ROOT/.complete"
log "built in $ROOT"
echo "$ROOT"
