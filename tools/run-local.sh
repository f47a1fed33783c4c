#!/usr/bin/env bash
# `make run`: starts the local stand-in game server on a free loopback port and the game against it.
set -euo pipefail
BUILD=${1:-build}
SERVER="$BUILD/tools/devserver/quillory-devserver"
GAME="$BUILD/src/quillory"
if [ -n "${QUILLORY_OFFLINE:-}" ] || [ ! -x "$SERVER" ]; then
  exec "$GAME"
fi
STATE_DIR="${XDG_STATE_HOME:-$HOME/.local/state}/quillory-devserver"
mkdir -p "$STATE_DIR"
PORT_FILE=$(mktemp)
"$SERVER" --port 0 --port-file "$PORT_FILE" --data "$STATE_DIR" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true; rm -f "$PORT_FILE"' EXIT
for _ in $(seq 100); do [ -s "$PORT_FILE" ] && break; sleep 0.05; done
PORT=$(cat "$PORT_FILE")
export QUILLORY_API="http://127.0.0.1:$PORT"
export QUILLORY_WS="ws://127.0.0.1:$PORT/play"
# Usage events go to the stand-in's capture endpoint (kept in $STATE_DIR/analytics/), never to the real service.
export QUILLORY_ANALYTICS_URL="http://127.0.0.1:$PORT"
export QUILLORY_ANALYTICS_KEY="${QUILLORY_ANALYTICS_KEY:-phc_localstandinserver00000000000000000000000000}"
"$GAME"
