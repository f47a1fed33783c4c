#!/usr/bin/env bash
# Runs each libFuzzer target for the given number of seconds. Each target's corpus grows in
# $FUZZ_CORPUS/<name> (default: <build>/fuzz-corpus, outside git) and is kept between runs, so runs add
# up; the seed corpus in tests/fuzz/corpus/<name> is read as well but never written.
set -euo pipefail
BUILD=${1:-build-fuzz}
SECS=${2:-60}
CORPUS=${FUZZ_CORPUS:-$BUILD/fuzz-corpus}
shopt -s nullglob
for f in "$BUILD"/tests/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  seed="tests/fuzz/corpus/${name#fuzz_}"
  grown="$CORPUS/${name#fuzz_}"
  mkdir -p "$grown"
  dirs=("$grown")
  [ -d "$seed" ] && dirs+=("$seed")
  echo "== $name for ${SECS}s (corpus $grown: $(ls "$grown" | wc -l) inputs)"
  UBSAN_OPTIONS=halt_on_error=1 "$f" -max_total_time="$SECS" -print_final_stats=1 "${dirs[@]}"
done
