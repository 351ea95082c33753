#!/usr/bin/env bash
# The window on a laptop's screen of 1366 x 768, under Xvfb: twice 640 x 400 does not fit, so
# korva opens at 640 x 400, showing the main menu as korva-sim composes it.  F10 scales to
# fit: the window grows to the largest 16:10 size that fits (1152 x 720) and shows the
# picture there with sharp pixels (read back at the centres of the picture's pixels, it is
# the headless frame, edges mixing at most a tenth of a neighbour in); resized, the picture
# fits the new size; F10 again goes back to 640 x 400.  KORVA_SCALE=fit opens the window
# fitted at once.  (Full screen, where fit is the default, needs a window manager; Xvfb
# has none.)
#
#   tests/frontend/window-fit-test.sh KORVA KORVA_SIM KVQ XPOKE FRAME_COMPARE
set -euo pipefail
korva=$1
sim=$2
kvq=$3
xpoke=$4
compare=$5
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  . "$here/require-x-tools.sh"
  require_x_tools "window fit test" "$xpoke"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$kvq" build "$here/menu.tsv" -o "$work/QDATA.KVQ" > "$work/kvq.log" 2>&1 || { cat "$work/kvq.log"; exit 1; }
  # The references: the main menu over more than one turn of its cursor arrow.
  mkdir "$work/ref"
  cp "$work/QDATA.KVQ" "$work/ref/"
  script='UNTIL "新しく作成しますか" 30 "y" ENTER UNTIL "終了する" 30'
  for i in $(seq -w 1 40); do script="$script WAIT 0.02 SHOT menu-$i.png"; done
  script="$script DOWN DOWN DOWN DOWN DOWN ENTER"
  (cd "$work/ref" && "$sim" -e "$script" > sim.log 2>&1) || { cat "$work/ref/sim.log"; exit 1; }
  cp "$work/ref/KORVAPLY.DAT" "$work/"
  export SDL_AUDIODRIVER=dummy
  export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  exec "$(dirname "$0")/with-xvfb.sh" 1366x768x24 "$0" --inside "$korva" "$xpoke" "$compare" "$work"
fi

# ---- Inside the X server -------------------------------------------------------------------
korva=$2
xpoke=$3
compare=$4
work=$5
unset WAYLAND_DISPLAY KORVA_SCALE
mkdir "$work/run"
cp "$work/QDATA.KVQ" "$work/KORVAPLY.DAT" "$work/run/"
cd "$work/run"

fail() {
  echo "FAIL: $*"
  cat "$work/run/korva.err" 2> /dev/null || true
  exit 1
}
# Captures the window (or with --root the screen) until it equals one of the references.
wait_picture() {
  local what=$1 i target=(-id "$window")
  shift
  if [ "${1:-}" = --root ]; then
    target=(-root)
    shift
  fi
  for ((i = 0; i < 100; i++)); do
    xwd -silent "${target[@]}" -out "$work/capture.xwd" 2> /dev/null || true
    if "$compare" "$@" "$work/capture.xwd" "$work"/ref/menu-*.png > "$work/compare.log" 2>&1; then
      echo "ok: $what ($(head -n 1 "$work/compare.log" | sed 's/.*: //'))"
      return 0
    fi
    sleep 0.2
  done
  cat "$work/compare.log"
  "$compare" --save "${TMPDIR:-/tmp}/korva-fit-test-capture.png" "$@" "$work/capture.xwd" "$work"/ref/menu-*.png > /dev/null 2>&1 || true
  fail "not $what (its picture: ${TMPDIR:-/tmp}/korva-fit-test-capture.png)"
}
wait_size() {
  local want=$1 i
  for ((i = 0; i < 50; i++)); do
    read -r window width height < <("$xpoke" wait KORVA 20) || fail "no window titled KORVA"
    [ "$width x $height" = "$want" ] && return 0
    sleep 0.1
  done
  fail "window of $width x $height, expected $want"
}

"$korva" > korva.out 2> korva.err &
pid=$!
wait_size "640 x 400"
wait_picture "the window opens at 640 x 400, the whole multiple that fits, and shows the main menu"
"$xpoke" keys KORVA F10
wait_size "1152 x 720"
wait_picture "F10 fits the window to 1152 x 720, the picture sharp" --fit
xwd -silent -id "$window" -out "$work/fit.xwd"
"$compare" --save "${TMPDIR:-/tmp}/korva-fit-1152x720.png" --fit "$work/fit.xwd" "$work"/ref/menu-*.png > /dev/null || true
"$xpoke" resize KORVA 1200 700
wait_size "1200 x 700"
wait_picture "the fitted picture follows the window: 1120 x 700 in 1200 x 700, centred" --fit
"$xpoke" keys KORVA F10
wait_size "640 x 400"
wait_picture "F10 again gives the whole multiple, 640 x 400"
"$xpoke" close KORVA
wait $pid || fail "exit status $?"

KORVA_SCALE=fit "$korva" > korva.out 2> korva.err &
pid=$!
wait_size "1152 x 720"
wait_picture "KORVA_SCALE=fit opens the window fitted" --fit
"$xpoke" close KORVA
wait $pid || fail "exit status $?"
