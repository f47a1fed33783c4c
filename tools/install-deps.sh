#!/usr/bin/env bash
# Puts the Debian packages the build, the tests and `make run` need on this machine. Returns at once when
# they are all present.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev
  nlohmann-json3-dev libtomlplusplus-dev libboost-dev libssl-dev libpolyclipping-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0 mesa-utils fonts-dejavu-core fontconfig
  clang libclang-rt-14-dev lld openssl)
# --web: also the web build's tool chain (Debian's emscripten, Chromium for the browser tests, dpkg-dev for
# the libraries' source packages), the wasm libraries compiled from those sources and the DevTools driver
# (playwright-core from npm, without a browser download), all cached outside the checkout.
WEB=0
[ "${1:-}" = "--web" ] && WEB=1
if [ $WEB -eq 1 ]; then
  PKGS+=(emscripten chromium dpkg-dev nodejs)
  # Some machines carry another build of Node.js with npm inside; Debian's npm only where none is there.
  command -v npm >/dev/null || PKGS+=(npm)
fi
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[deps] installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
[ $WEB -eq 0 ] && exit 0

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$HERE/web/env.sh"
"$HERE/web/build-wasm-deps.sh" >/dev/null
PLAYWRIGHT_VERSION=1.66.1
NODE_DIR="$QUILLORY_WEB_CACHE/node"
if ! grep -qs "\"version\": \"$PLAYWRIGHT_VERSION\"" "$NODE_DIR/node_modules/playwright-core/package.json"; then
  echo "[deps] playwright-core $PLAYWRIGHT_VERSION into $NODE_DIR"
  mkdir -p "$NODE_DIR"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$NODE_DIR" --no-audit --no-fund --silent \
    "playwright-core@$PLAYWRIGHT_VERSION"
fi
