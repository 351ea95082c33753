#!/usr/bin/env bash
# The web page in Debian's Chromium (headless), driven by web-test.mjs over the DevTools
# protocol.  Skips (77) when Chromium, node or the page's tools are missing, except in CI.
#
#   tests/web/web-test.sh PAGE_DIR KORVA_SIM KVQ FRAME_COMPARE BUNDLED_QUIZ
set -euo pipefail
page=$(realpath -m "$1")
sim=$2
kvq=$3
compare=$4
bundled=$5
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "web test skipped: $*"
  [ "${CI:-}" = true ] && exit 1  # in CI it must run
  exit 77
}
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || skip "chromium is missing (scripts/setup.sh installs it)"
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
# The same quiz with its file's mark spoilt (bytes 34-41 of the header).
cp "$work/QUIZ.KVQ" "$work/BROKEN.KVQ"
printf 'XXXXXXXX' | dd of="$work/BROKEN.KVQ" bs=1 seek=34 conv=notrunc status=none

# The references: the main menu of the bundled quiz over more than one turn of its cursor.
mkdir "$work/ref"
cp "$bundled" "$work/ref/QDATA.KVQ"
script='UNTIL "新しく作成しますか" 30 "y" ENTER UNTIL "終了する" 30'
for i in $(seq -w 1 40); do script="$script WAIT 0.02 SHOT menu-$i.png"; done
(cd "$work/ref" && "$sim" -e "$script DOWN DOWN DOWN DOWN DOWN ENTER" > sim.log 2>&1) || { cat "$work/ref/sim.log"; exit 1; }

cd "$here"
status=0
node web-test.mjs "$page" "$work" "$compare" "$chromium" || status=$?
if [ $status -ne 0 ] && [ -f "$work/failure.png" ]; then
  cp "$work/failure.png" "${TMPDIR:-/tmp}/korva-web-test-failure.png"
  echo "the page at the failure: ${TMPDIR:-/tmp}/korva-web-test-failure.png"
fi
exit $status
