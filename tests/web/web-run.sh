#!/usr/bin/env bash
# One of the page's browser tests beyond web-test.sh (web-touch.mjs on an emulated phone in
# Chromium, web-firefox.mjs in Firefox ESR), on the test quiz.  Skips (77) when the browser,
# node or the page's tools are missing, except in CI.
#
#   tests/web/web-run.sh chromium|firefox SCRIPT PAGE_DIR KVQ
set -euo pipefail
browser=$1
script=$2
page=$(realpath -m "$3")
kvq=$4
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "web test skipped: $*"
  [ "${CI:-}" = true ] && exit 1  # in CI it must run
  exit 77
}
case $browser in
  chromium) program=$(command -v chromium || command -v chromium-browser || true) ;;
  firefox) program=$(command -v firefox-esr || command -v firefox || true) ;;
  *) echo "unknown browser $browser"; exit 2 ;;
esac
[ -n "$program" ] || skip "$browser is missing (scripts/setup.sh installs it)"
command -v node > /dev/null || skip "node is missing (scripts/setup.sh installs it)"
if [ ! -f "$page/korva.wasm" ]; then
  command -v emcmake > /dev/null || skip "emscripten is missing (scripts/setup.sh installs it)"
  echo "FAIL: the page is not built in $page: make web"
  exit 1
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  command -v npm > /dev/null || skip "npm is missing (scripts/setup.sh installs it)"
  "$here/../../scripts/setup-web-tests.sh" || skip "the test's node modules could not be installed"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kvq" build "$here/quiz.tsv" -o "$work/QUIZ.KVQ" > "$work/kvq.log" 2>&1 || { cat "$work/kvq.log"; exit 1; }

cd "$here"
status=0
node "$script" "$page" "$work" "$program" || status=$?
if [ $status -ne 0 ] && [ -f "$work/failure.png" ]; then
  name=$(basename "$script" .mjs)
  cp "$work/failure.png" "${TMPDIR:-/tmp}/korva-$name-failure.png"
  echo "the page at the failure: ${TMPDIR:-/tmp}/korva-$name-failure.png"
fi
exit $status
