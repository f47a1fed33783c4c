#!/usr/bin/env bash
# The game's frame at the spawn and in every biome against an earlier commit's game, side by side on this
# machine: that commit is built in a clone of its own (tools/base-build.sh, kept for later runs), then
# both games run offline on a fresh profile at 720x1280, uncapped, at each place in turn, one after the
# other, ROUNDS times. A run's figure is the median of the frame averages its "[perf]" lines print once the
# start-up has passed; a place's is the median of its runs. Target: at most SHARE of the earlier game's
# frame at every place. Exits non-zero on a miss.
#   tools/frame-sbs.sh [BUILD]      env: BASE (commit, 85ca5a1), ROUNDS (3), SHARE (0.5), RUN_SECONDS (12)
set -euo pipefail
BUILD=${1:-build}
BASE=${BASE:-85ca5a1}
ROUNDS=${ROUNDS:-3}
SHARE=${SHARE:-0.5}
RUN_SECONDS=${RUN_SECONDS:-12}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
NEW="$BUILD/src/quillory"

if [ ! -x "$NEW" ]; then
  echo "[bench] frame side by side: no game at $NEW (build it first): MISS"
  exit 1
fi
if ! BASE_BUILD=$(BASE="$BASE" "$ROOT/tools/base-build.sh" "$BUILD" quillory); then
  echo "[bench] frame side by side: $BASE's game could not be built: MISS"
  exit 1
fi
OLD="$BASE_BUILD/src/quillory"

# name and QUILLORY_START (empty: the spawn)
PLACES=("spawn:" "penny:-95,0" "cube:-67.2,-67.2" "rig:0,-95" "bull:67.2,-67.2" "moon:95,0")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# One run of a game at a place: prints the median frame average of its [perf] lines after the first two.
run_one() {
  local bin=$1 start=$2 profile
  profile=$(mktemp -d "$WORK/profile.XXXXXX")
  local -a envs=(PATH="$PATH" HOME="$HOME" SDL_AUDIODRIVER=dummy QUILLORY_USER_DIR="$profile/"
                 QUILLORY_OFFLINE=1 QUILLORY_DEV_FRESH=1 QUILLORY_LEVEL=main QUILLORY_SKIP_MENU=1
                 QUILLORY_DEV_UNLOCK=1 QUILLORY_WINDOW=720x1280 QUILLORY_PERF=uncapped)
  [ -n "$start" ] && envs+=(QUILLORY_START="$start")
  env -i "${envs[@]}" timeout -s INT "$RUN_SECONDS" \
    xvfb-run -a -s "-screen 0 1400x1400x24" "$bin" > "$profile/log" 2>&1 || true
  # A game that printed no figures (it failed to start) gives "none", which the verdict below reports.
  { grep -o '^\[perf\] FPS [0-9]*  avg [0-9.]* ms' "$profile/log" || true; } | awk '{print $5}' |
    tail -n +3 | sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print "none"}'
}

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]}'; }

declare -A NEW_MS OLD_MS
for ((r = 1; r <= ROUNDS; r++)); do
  for p in "${PLACES[@]}"; do
    name=${p%%:*} start=${p#*:}
    # Which game goes first alternates, so a drift of the machine's speed hits both alike.
    if ((r % 2)); then
      o=$(run_one "$OLD" "$start"); n=$(run_one "$NEW" "$start")
    else
      n=$(run_one "$NEW" "$start"); o=$(run_one "$OLD" "$start")
    fi
    NEW_MS[$name]+="$n "
    OLD_MS[$name]+="$o "
    echo "   round $r, $name: this game $n ms, $BASE's $o ms"
  done
done

status=0
for p in "${PLACES[@]}"; do
  name=${p%%:*}
  n=$(echo "${NEW_MS[$name]}" | tr ' ' '\n' | grep -v none | median || true)
  o=$(echo "${OLD_MS[$name]}" | tr ' ' '\n' | grep -v none | median || true)
  if [ -z "$n" ] || [ -z "$o" ]; then
    echo "[bench] whole frame at $name against $BASE: a game printed no frame figures: FAIL"
    status=1
    continue
  fi
  verdict=$(awk -v n="$n" -v o="$o" -v s="$SHARE" 'BEGIN {r = n / o; printf "%.3f %s", r, (r <= s ? "PASS" : "MISS")}')
  ratio=${verdict% *} word=${verdict#* }
  echo "[bench] whole frame at $name against $BASE: target <= $SHARE x, figure $ratio x (this game $n ms," \
    "$BASE's $o ms, medians of $ROUNDS runs each, alternated): $word"
  [ "$word" = PASS ] || status=1
done
exit $status
