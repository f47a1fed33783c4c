#!/usr/bin/env bash
# `make run-web`: the web build's page on a loopback port and the stand-in server (of the desktop build) on
# another, as `make run` does for the desktop game. Open the printed address in a browser on this machine;
# its query points the page at the stand-in (query switches count on 127.0.0.1 and localhost only).
#   tools/web/run-web.sh [WEB_BUILD] [BUILD]     WEB_PORT=8080 picks the page's port (default 8080)
set -euo pipefail
WEB_BUILD=${1:-build-web}
BUILD=${2:-build}
PAGE="$WEB_BUILD/src"
SERVER="$BUILD/tools/devserver/quillory-devserver"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -f "$PAGE/quillory.html" ] || { echo "no page in $PAGE (make web)"; exit 1; }
STATE_DIR="${XDG_STATE_HOME:-$HOME/.local/state}/quillory-devserver"
mkdir -p "$STATE_DIR"
PORT_FILE=$(mktemp)
PIDS=()
trap 'kill "${PIDS[@]}" 2>/dev/null || true; rm -f "$PORT_FILE"' EXIT
trap 'exit 130' INT TERM
QUERY=""
if [ -z "${QUILLORY_OFFLINE:-}" ] && [ -x "$SERVER" ]; then
  "$SERVER" --port 0 --port-file "$PORT_FILE" --data "$STATE_DIR" &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$PORT_FILE" ] && break; sleep 0.05; done
  PORT=$(cat "$PORT_FILE")
  QUERY="?QUILLORY_API=http%3A%2F%2F127.0.0.1%3A$PORT&QUILLORY_WS=ws%3A%2F%2F127.0.0.1%3A$PORT%2Fplay"
else
  QUERY="?QUILLORY_OFFLINE=1"
fi
ADDR_FILE=$(mktemp)
node "$HERE/serve.mjs" "$PAGE" "${WEB_PORT:-8080}" >"$ADDR_FILE" &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$ADDR_FILE" ] && break; sleep 0.05; done
ADDR=$(cat "$ADDR_FILE")
rm -f "$ADDR_FILE"
[ -n "$ADDR" ] || { echo "the page server did not start"; exit 1; }
echo "[run-web] open $ADDR/play-dev/$QUERY"
echo "[run-web] Ctrl-C stops the page and the stand-in"
wait "${PIDS[@]}"
