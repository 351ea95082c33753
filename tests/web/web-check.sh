#!/usr/bin/env bash
# One of the page's browser tests beyond web-test.sh (the page's data: web-quiz.mjs,
# web-storage.mjs, web-offline.mjs, web-words.mjs; web-touch.mjs on an emulated phone; all in
# Debian's Chromium, headless; web-firefox.mjs in Firefox ESR), with the quizzes they use
# built here.  Skips (77) when the browser, node or the page's tools are missing, except in CI.
#
#   tests/web/web-check.sh chromium|firefox SCRIPT PAGE_DIR KVQ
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
# The test quiz as kvq builds it, with kvq's warnings; the same with its mark spoilt (bytes
# 34-41 of the header); a source with an error in its line 2.
cp "$here/quiz.tsv" "$work/quiz.tsv"
(cd "$work" && "$kvq" build quiz.tsv -o QUIZ.KVQ 2> kvq.log) || { cat "$work/kvq.log"; exit 1; }
cp "$work/QUIZ.KVQ" "$work/BROKEN.KVQ"
printf 'XXXXXXXX' | dd of="$work/BROKEN.KVQ" bs=1 seek=34 conv=notrunc status=none
printf '#genre:1:歴史\nもんだい\tこたえ\tはずれ\n' > "$work/bad.tsv"
if (cd "$work" && "$kvq" build bad.tsv -o BAD.KVQ 2> bad.log); then
  echo "FAIL: kvq builds the source that should have an error"; exit 1
fi

cd "$here"
status=0
node "$script" "$page" "$work" "$program" || status=$?
if [ $status -ne 0 ] && [ -f "$work/failure.png" ]; then
  name=$(basename "$script" .mjs)
  cp "$work/failure.png" "${TMPDIR:-/tmp}/korva-$name-failure.png"
  echo "the page at the failure: ${TMPDIR:-/tmp}/korva-$name-failure.png"
fi
exit $status
