# Sourced by the web build's scripts: where the wasm libraries and emscripten's own cache live (outside the
# checkout), and the JS optimiser's module path on Debian.
QUILLORY_WEB_CACHE="${QUILLORY_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillory-web}"
export QUILLORY_WEB_CACHE
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# Debian's emscripten cache is read-only and lacks the wasm-exception variants of the system libraries:
# emcc builds those into a writable copy on first use.
export EM_CACHE="${EM_CACHE:-$QUILLORY_WEB_CACHE/emcache}"
if [ ! -d "$EM_CACHE" ]; then
  mkdir -p "$EM_CACHE"
  cp -a /usr/share/emscripten/cache/. "$EM_CACHE/" 2>/dev/null || true
fi
