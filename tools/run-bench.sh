#!/usr/bin/env bash
# Runs every benchmark binary under a virtual display; each judges its figures against their targets and
# exits non-zero on a miss, so this fails when any target is missed (not part of CI: timings need a quiet machine).
set -euo pipefail
BUILD=${1:-build}
shopt -s nullglob
status=0
# The stand-in server of before runs beside this one in the load benchmark (built once, under BUILD).
if BASE_BUILD=$(tools/base-build.sh "$BUILD" quillory-devserver); then
  export QUILLORY_BENCH_BASE="$BASE_BUILD"
else
  echo "== without the stand-in of before: the load benchmark judges its figure as measured"
fi
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$b" || status=1
done
# The frame against the game of before, both run here and now.
echo "== frame side by side"
tools/frame-sbs.sh "$BUILD" || status=1
exit $status
