#!/usr/bin/env bash
# The window front end under Xvfb: korva opens a 1280 x 800 window (twice 640 x 400) on a
# 1600 x 1000 desktop; the window, captured from the X server and unscaled, equals the
# picture korva-sim composes of the same screen, pixel for pixel: first the question about
# the player data file, answered "y", then the main menu (any phase of its cursor arrow).
# F12's screenshot equals it too.  Resized, the window shows the picture at the largest
# whole multiple that fits, centred.  Menu item 6 ends the program with status 0, and so does
# closing the window; SIGINT (Ctrl+C where it was started) and SIGTERM end it with 128 + the
# signal's number.  None of them prints anything on standard output.
#
#   tests/frontend/window-test.sh KORVA KORVA_SIM KVQ XPOKE FRAME_COMPARE
set -euo pipefail
korva=$1
sim=$2
kvq=$3
xpoke=$4
compare=$5
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  . "$here/require-x-tools.sh"
  require_x_tools "window test" "$xpoke"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$kvq" build "$here/menu.tsv" -o "$work/QDATA.KVQ" > "$work/kvq.log" 2>&1 || { cat "$work/kvq.log"; exit 1; }

  # The references: every picture of the question over one blink cycle of the text cursor,
  # and of the main menu over more than one turn of the cursor arrow.
  mkdir "$work/ref"
  cp "$work/QDATA.KVQ" "$work/ref/"
  script='UNTIL "新しく作成しますか" 30'
  for i in $(seq -w 1 20); do script="$script WAIT 0.1 SHOT ask-$i.png"; done
  script="$script \"y\" ENTER UNTIL \"終了する\" 30"
  for i in $(seq -w 1 40); do script="$script WAIT 0.02 SHOT menu-$i.png"; done
  script="$script DOWN DOWN DOWN DOWN DOWN ENTER"
  (cd "$work/ref" && "$sim" -e "$script" > sim.log 2>&1) || { cat "$work/ref/sim.log"; exit 1; }

  export SDL_AUDIODRIVER=dummy
  export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  exec "$(dirname "$0")/with-xvfb.sh" 1600x1000x24 "$0" --inside "$korva" "$xpoke" "$compare" "$work"
fi

# ---- Inside the X server -------------------------------------------------------------------
korva=$2
xpoke=$3
compare=$4
work=$5
unset WAYLAND_DISPLAY
mkdir "$work/run" "$work/home" "$work/config" "$work/pictures"
cp "$work/QDATA.KVQ" "$work/run/"
cd "$work/run"
# Screenshots go to the pictures directory that user-dirs.dirs names.
export HOME=$work/home XDG_CONFIG_HOME=$work/config
unset XDG_PICTURES_DIR
echo 'XDG_PICTURES_DIR="$HOME/../pictures"' > "$work/config/user-dirs.dirs"

fail() {
  echo "FAIL: $*"
  cat "$work/run/korva.err" 2> /dev/null || true
  exit 1
}
# Captures the window until it equals one of the references (at most 20 s).
wait_picture() {
  local what=$1 i
  shift
  for ((i = 0; i < 100; i++)); do
    xwd -silent -id "$window" -out "$work/capture.xwd" 2> /dev/null || true
    if "$compare" "$work/capture.xwd" "$@" > "$work/compare.log" 2>&1; then
      echo "ok: the window shows $what ($(tail -n 1 "$work/compare.log"))"
      return 0
    fi
    sleep 0.2
  done
  cat "$work/compare.log"
  "$compare" --save "${TMPDIR:-/tmp}/korva-window-test-capture.png" "$work/capture.xwd" "$@" > /dev/null 2>&1 || true
  fail "the window does not show $what (its picture: ${TMPDIR:-/tmp}/korva-window-test-capture.png)"
}
wait_exit() {
  local pid=$1 what=$2 want=${3:-0} i
  for ((i = 0; i < 100; i++)); do
    if ! kill -0 "$pid" 2> /dev/null; then
      local status=0
      wait "$pid" || status=$?
      [ "$status" = "$want" ] || fail "$what: exit status $status, expected $want"
      [ ! -s korva.out ] || { cat korva.out; fail "$what: the program printed the above on standard output"; }
      echo "ok: $what ends the program with status $want, printing nothing"
      return 0
    fi
    sleep 0.1
  done
  kill "$pid"
  fail "$what did not end the program"
}

"$korva" > korva.out 2> korva.err &
pid=$!
read -r window width height < <("$xpoke" wait KORVA 20) || fail "no window titled KORVA"
[ "$width x $height" = "1280 x 800" ] || fail "window of $width x $height, expected 1280 x 800"
echo "ok: a window titled KORVA of 1280 x 800"
# The icon: the title panel's frame grey in the corner, its yellow outline, "こ" in white.
icon=$("$xpoke" icon KORVA 0,0 4,4 30,20) || fail "the window has no icon"
[ "$icon" = "64 64 ff777777 ffffff00 ffffffff" ] || fail "the window's icon is not the game's: $icon"
echo "ok: the window has the game's icon"

wait_picture "the player data file question" "$work"/ref/ask-*.png
"$xpoke" keys KORVA y Return
wait_picture "the main menu" "$work"/ref/menu-*.png

"$xpoke" keys KORVA F12
for ((i = 0; i < 50; i++)); do
  shot=$(cd "$work/pictures" && ls korva-*.png 2> /dev/null | head -n 1 || true)
  [ -n "$shot" ] && break
  sleep 0.1
done
[ -n "$shot" ] || fail "F12 wrote no screenshot into the pictures directory (run: $(ls))"
"$compare" "$work/pictures/$shot" "$work"/ref/menu-*.png || fail "the screenshot $shot is not the main menu"
echo "ok: F12 wrote $shot into the pictures directory, the unscaled main menu"
"$xpoke" wait "KORVA: screenshot $shot" 5 > /dev/null || fail "the title does not name the screenshot"
"$xpoke" wait KORVA 10 > /dev/null || fail "the title does not come back after the screenshot's notice"
echo "ok: the title named $shot for a moment"

"$xpoke" keys KORVA Down Down Down Down Down Return
wait_exit "$pid" "menu item 6"

# Once more, now that the player data file exists: closing the window.
"$korva" > korva.out 2> korva.err &
pid=$!
read -r window width height < <("$xpoke" wait KORVA 20) || fail "no window titled KORVA"
wait_picture "the main menu" "$work"/ref/menu-*.png
# Resized, the picture stays whole: the largest whole multiple that fits, centred.  (The
# window keeps its place, and xwd captures only what is on the screen: both sizes fit.)
"$xpoke" resize KORVA 1000 700
wait_picture "the main menu at 1 x in a 1000 x 700 window" "$work"/ref/menu-*.png
"$xpoke" resize KORVA 1400 880
wait_picture "the main menu at 2 x in a 1400 x 880 window" "$work"/ref/menu-*.png
"$xpoke" close KORVA
wait_exit "$pid" "closing the window"

for way in INT:130 TERM:143; do
  # A background job starts with SIGINT ignored, which the program keeps so: reset it here.
  env --default-signal=INT "$korva" > korva.out 2> korva.err &
  pid=$!
  read -r window width height < <("$xpoke" wait KORVA 20) || fail "no window titled KORVA"
  wait_picture "the main menu" "$work"/ref/menu-*.png
  kill -"${way%%:*}" "$pid"
  wait_exit "$pid" "SIG${way%%:*}" "${way##*:}"
done
