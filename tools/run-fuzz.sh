#!/usr/bin/env bash
# Runs each libFuzzer target for the given number of seconds with its seed corpus.
set -euo pipefail
BUILD=${1:-build-fuzz}
SECS=${2:-60}
shopt -s nullglob
for f in "$BUILD"/tests/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== $name for ${SECS}s"
  UBSAN_OPTIONS=halt_on_error=1 "$f" -max_total_time="$SECS" -print_final_stats=1 "$work"
  rm -rf "$work"
done
