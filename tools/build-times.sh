#!/usr/bin/env bash
# The edit loop's figures, judged like the benchmarks: the wall time of the rebuild after an edit of one
# .cpp of the game scene, the interface and the worlds (each file touched, then the build folder brought up
# to date; target <= 10 s each), and with --clean the CPU time (user + sys of every compiler and linker) of
# a clean build in a folder of its own, removed afterwards (target <= 1003 s). Exits non-zero on a miss.
# Usage: tools/build-times.sh [--clean] [BUILD] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
CLEAN=0
if [ "${1:-}" = "--clean" ]; then
  CLEAN=1
  shift
fi
BUILD=${1:-build}
JOBS=${2:-3}
EDITED=(src/scene/Main.cpp src/ui/Hud.cpp src/worlds/MeadowWorld.cpp)
REBUILD_TARGET_S=10
CLEAN_TARGET_S=1003
status=0

verdict() {  # what figure target unit
  if awk -v f="$2" -v t="$3" 'BEGIN { exit !(f <= t) }'; then
    echo "[build] $1: target <= $3 $4, figure $2 $4: PASS"
  else
    echo "[build] $1: target <= $3 $4, figure $2 $4: MISS"
    status=1
  fi
}

# Seconds of wall time, then of user + sys time, of a command, its output kept out of the way.
timed() {
  local out
  out=$(mktemp)
  /usr/bin/time -f "%e %U %S" -o "$out" "$@" >/dev/null
  awk '{ printf "%.1f %.1f\n", $1, $2 + $3 }' "$out"
  rm -f "$out"
}

[ -f "$BUILD/build.ninja" ] || { echo "[build] no configured build folder $BUILD (make build first)"; exit 1; }
cmake --build "$BUILD" -j "$JOBS" >/dev/null
for f in "${EDITED[@]}"; do
  touch "$f"
  read -r wall _ < <(timed cmake --build "$BUILD" -j "$JOBS")
  verdict "rebuild after an edit of $f" "$wall" "$REBUILD_TARGET_S" s
done

if [ "$CLEAN" = 1 ]; then
  dir="$BUILD-clean-$$"
  rm -rf "$dir"
  read -r wall cpu < <(timed bash -c "cmake -S . -B '$dir' -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && \
    cmake --build '$dir' -j '$JOBS'")
  rm -rf "$dir"
  echo "[build] clean build: wall $wall s with $JOBS jobs"
  verdict "clean build CPU (user + sys)" "$cpu" "$CLEAN_TARGET_S" s
fi
exit $status
