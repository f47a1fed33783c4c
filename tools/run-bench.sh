#!/usr/bin/env bash
# Runs every benchmark binary under a virtual display; each judges its figures against their targets and
# exits non-zero on a miss, so this fails when any target is missed (not part of CI: timings need a quiet machine).
set -euo pipefail
BUILD=${1:-build}
shopt -s nullglob
status=0
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$b" || status=1
done
# The frame against the game of before, both run here and now (builds that commit once, under BUILD).
echo "== frame side by side"
tools/frame-sbs.sh "$BUILD" || status=1
exit $status
