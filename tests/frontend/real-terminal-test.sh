#!/usr/bin/env bash
# The terminal front end in real terminals, under Xvfb: xterm as a VT340 (sixel) at its own
# font and at a large one, mlterm (sixel) and kitty (its graphics protocol), each opened at
# 80 x 24.  Each shows the main menu (25 text rows) and the game screen (20 text rows) as
# the picture korva-sim composes of the same screen, scaled to the largest size of its
# proportions that the cells (and xterm's sixel limit) hold, centred: the window, captured
# from the X server, matches the picture averaged over each of its pixels.  Closing the
# terminal's window ends the program by SIGHUP (status 129), in the menu and during a game;
# plain xterm, which shows no pictures, too.
#
#   tests/frontend/real-terminal-test.sh KORVA_TTY KORVA_SIM KVQ XPOKE FRAME_COMPARE QUIZ.tsv
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  korva_tty=$(realpath "$1") sim=$2 kvq=$3 xpoke=$4 compare=$5 quiz=$6
  . "$here/require-x-tools.sh"
  require_x_tools "real-terminal test" "$xpoke"
  for tool in xterm mlterm kitty xdotool; do
    if ! command -v "$tool" > /dev/null; then
      echo "real-terminal test skipped: $tool is missing (scripts/setup.sh installs it)"
      [ "${CI:-}" = true ] && exit 1
      exit 77
    fi
  done
  work=$(mktemp -d)
  trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
  # A player who played two games, so the game has someone to choose.
  mkdir "$work/games"
  "$kvq" build "$quiz" -o "$work/games/QDATA.KVQ" > "$work/kvq.log" 2>&1 || { cat "$work/kvq.log"; exit 1; }
  "$sim" --cwd "$work/games" --script "$here/personal-games.sim" > "$work/sim.log" 2>&1 ||
    { cat "$work/sim.log"; exit 1; }
  # The references: the main menu over more than one turn of its cursor arrow, and the
  # game screen from its first moment to the first stage's announcement.
  mkdir "$work/ref"
  cp -r "$work/games" "$work/sim"
  script='UNTIL "終了する" 30'
  for i in $(seq -w 1 40); do script="$script WAIT 0.02 SHOT $work/ref/menu-$i.png"; done
  script="$script ENTER UNTIL \"あなたの名前を選んで下さい\" ENTER UNTIL \"ボーダーライン\""
  for i in $(seq -w 1 40); do script="$script SHOT $work/ref/game-$i.png WAIT 0.1"; done
  "$sim" --cwd "$work/sim" --max-time 60 -e "$script" > "$work/sim.log" 2>&1 || [ $? = 3 ] ||
    { cat "$work/sim.log"; exit 1; }
  export LIBGL_ALWAYS_SOFTWARE=1  # kitty draws with OpenGL: Mesa's software renderer here
  exec "$here/with-xvfb.sh" 1600x1000x24 "$0" --inside "$korva_tty" "$xpoke" "$compare" "$work"
fi

# ---- Inside the X server -------------------------------------------------------------------
korva_tty=$2 xpoke=$3 compare=$4 work=$5
unset WAYLAND_DISPLAY
export LC_ALL=C.UTF-8 HOME=$work
fail() {
  echo "FAIL: $*"
  cat "$work/terminal.log" 2> /dev/null || true
  exit 1
}
runs=0
# Starts a terminal, given as its command line up to the option that runs a command, on
# korva-tty in a copy of the games; sets $window, $cw, $ch (its cells in pixels).  The shell
# around the program outlives the hang-up and records its exit status.
start() {
  runs=$((runs + 1))
  title="korva-terminal-$runs"
  rm -rf "$work/run" "$work/status"
  cp -r "$work/games" "$work/run"
  local inner="cd '$work/run' && trap 'true' HUP && '$korva_tty' 2> '$work/stderr'; echo \$? > '$work/status'"
  "$@" "$title" -e sh -c "$inner" > "$work/terminal.log" 2>&1 &
  local width height
  read -r window width height < <("$xpoke" wait "$title" 30) || fail "$1: no window titled $title"
  cw=$((width / 80))
  ch=$((height / 24))
}
# Where the picture is to stand: the largest of 640 x 400's proportions that the cells hold
# ($1 rows of them, $2 x $3 the largest image or 0), a width of whole eighths, centred on
# whole cells.  Sets $area as X,Y,W,H.
expect() {
  local rows=$1 maxw=$2 maxh=$3 w h
  w=$((80 * cw))
  h=$((rows * ch))
  if [ "$maxw" -gt 0 ]; then
    [ "$w" -le "$maxw" ] || w=$maxw
    [ "$h" -le "$maxh" ] || h=$maxh
  fi
  [ "$w" -le $((h * 8 / 5)) ] || w=$((h * 8 / 5))
  w=$((w - w % 8))
  h=$((w / 8 * 5))
  local columns=$(((w + cw - 1) / cw)) used=$(((h + ch - 1) / ch))
  area="$(((80 - columns) / 2 * cw)),$(((rows - used) / 2 * ch)),$w,$h"
}
# Captures the window until it shows one of the references (at most $2 seconds).
wait_picture() {
  local what=$1 limit=$2 i
  shift 2
  for ((i = 0; i < limit * 2; i++)); do
    xwd -silent -id "$window" -out "$work/capture.xwd" 2> /dev/null || true
    if "$compare" --area "$area" "$work/capture.xwd" "$@" > "$work/compare.log" 2>&1; then
      echo "ok: $name shows $what ($(sed "s|$work/ref/||; s|$work/||" "$work/compare.log"))"
      return 0
    fi
    sleep 0.3
  done
  cat "$work/compare.log"
  "$compare" --save "${TMPDIR:-/tmp}/korva-real-terminal-capture.png" --area "$area" "$work/capture.xwd" "$@" \
    > /dev/null 2>&1 || true
  cat "$work/stderr" 2> /dev/null || true
  fail "$name does not show $what (its picture: ${TMPDIR:-/tmp}/korva-real-terminal-capture.png)"
}
# Captures the window a dozen times over 3 s, then looks for one of the references among
# the captures: for a screen that changes by itself, whose every moment has a reference.
burst_picture() {
  local what=$1 i
  shift
  for ((i = 10; i < 22; i++)); do
    xwd -silent -id "$window" -out "$work/capture-$i.xwd" 2> /dev/null || true
    sleep 0.25
  done
  for ((i = 10; i < 22; i++)); do
    if "$compare" --area "$area" "$work/capture-$i.xwd" "$@" > "$work/compare.log" 2>&1; then
      echo "ok: $name shows $what ($(sed "s|$work/ref/||; s|$work/||" "$work/compare.log"))"
      return 0
    fi
  done
  cat "$work/compare.log"
  "$compare" --save "${TMPDIR:-/tmp}/korva-real-terminal-capture.png" --area "$area" "$work/capture-21.xwd" "$@" \
    > /dev/null 2>&1 || true
  fail "$name does not show $what (its last picture: ${TMPDIR:-/tmp}/korva-real-terminal-capture.png)"
}
keys() {
  xdotool windowfocus --sync "$window" 2> /dev/null || true
  xdotool key --delay 50 "$@"
}
# Closes the terminal's window as its close button does: the program ends by SIGHUP.
close_hangs_up() {
  local what=$1 i
  "$xpoke" close "$title" || fail "$name: cannot close the window"
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  [ -s "$work/status" ] || fail "$name: the program did not end when the window closed"
  [ "$(cat "$work/status")" = 129 ] || fail "$name: closing the window $what gave status $(cat "$work/status"), not 129"
  echo "ok: closing $name's window $what ends the program by SIGHUP (status 129)"
  wait || true
}

# name, rows the picture may use (sixel keeps the last row free), sixel's limit (xterm's
# default maxGraphicSize of 1000 x 1000 within the window; none told by the others), and the
# terminal's command line up to its title.
terminals=(
  "xterm-vt340:23:xterm:xterm -ti vt340 -bg #203040 -geometry 80x24+0+0 -T"
  "xterm-vt340-large:23:xterm:xterm -ti vt340 -fa Monospace -fs 16 -bg #203040 -geometry 80x24+0+0 -T"
  "mlterm:23:none:mlterm -b #203040 -g 80x24+0+0 -T"
  "kitty:24:none:kitty --config NONE -o remember_window_size=no -o initial_window_width=80c -o initial_window_height=24c -o window_padding_width=0 -o confirm_os_window_close=0 -o background=#203040 -T"
)
for entry in "${terminals[@]}"; do
  IFS=: read -r name rows limit command <<< "$entry"
  read -r -a argv <<< "$command"
  start "${argv[@]}"
  maxw=0 maxh=0
  if [ "$limit" = xterm ]; then
    maxw=$((80 * cw < 1000 ? 80 * cw : 1000))
    maxh=$((24 * ch < 1000 ? 24 * ch : 1000))
  fi
  expect "$rows" "$maxw" "$maxh"
  echo "ok: $name opened at 80 x 24 with cells of $cw x $ch pixels; the picture expected at $area"
  wait_picture "the main menu" 20 "$work"/ref/menu-*.png
  keys Return
  sleep 1
  keys Return
  sleep 0.3
  burst_picture "the game screen of 20 rows" "$work"/ref/game-*.png
  case $name in
    kitty | mlterm) close_hangs_up "during a game" ;;
    *)
      # Back to the menu is a whole game away: a new run, closed in the menu.
      close_hangs_up "during a game"
      start "${argv[@]}"
      wait_picture "the main menu" 20 "$work"/ref/menu-*.png
      close_hangs_up "in the menu"
      ;;
  esac
done

# Plain xterm answers no graphics: symbols, and a hang-up as anywhere.
name=xterm
start xterm -geometry 80x24+0+0 -T
sleep 2
close_hangs_up "in the menu"
