#!/usr/bin/env bash
# The web page's figures (docs/benchmarks.md): download size raw and gzipped, page load to
# the menu, and the tab's CPU idling in the menu and during a countdown, in headless Chromium.
#
#   bench/web-bench.sh [BUILD] [IDLE_SECONDS]     (after make web; BUILD defaults to build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
page=$build-web/web
[ -f "$page/korva.wasm" ] || { echo "no page in $page: make web"; exit 1; }
"$top/scripts/setup-web-tests.sh"

echo "download size (bytes, raw and gzip -9):"
total=0 ztotal=0
for f in index.html korva.js korva.wasm korva.data; do
  raw=$(stat -c %s "$page/$f")
  z=$(gzip -9 -c "$page/$f" | wc -c)
  printf '  %-11s %9d %9d\n' "$f" "$raw" "$z"
  total=$((total + raw)) ztotal=$((ztotal + z))
done
printf '  %-11s %9d %9d\n' all "$total" "$ztotal"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/kvq" build "$top/tests/web/quiz.tsv" -o "$work/QUIZ.KVQ" > /dev/null
cd "$top/tests/web"
node web-bench.mjs "$page" "$work/QUIZ.KVQ" "$(command -v chromium)" "${2:-60}"
