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
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "[deps] installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
