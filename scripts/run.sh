#!/usr/bin/env bash
# Starts the game from the play/ directory inside the checkout: the bundled quiz data file
# is copied there fresh, and the player data file it names stays there between runs.
set -euo pipefail
build=${1:-build}
shift || true
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/play"
if [ -f "$top/$build/data/QDATA.KVQ" ]; then
  cp "$top/$build/data/QDATA.KVQ" "$top/play/QDATA.KVQ"
fi
cd "$top/play"
exec "$top/$build/korva" "$@"
