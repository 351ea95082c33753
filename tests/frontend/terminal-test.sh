#!/usr/bin/env bash
# The terminal front end under tmux: a terminal too small gets a request to enlarge it, in
# Japanese and English, and the program waits; at 80 x 24 it asks for the player data file
# and reaches the main menu, whose six texts stand in their columns; menu item 6 ends it
# with status 0 and the terminal as it was (main screen, cursor shown, the same modes).
# After real games (played by korva-sim), the personal data screen at 80 x 24 shows the
# radar chart's rate octagon and overall circle where the headless frame has them (with /DD
# too, its dithers averaged), and a game shows its screen in 24 rows.  At 80 x 25, for
# players of all rates 0 %, all 100 %, mixed rates and two real games, the circle and the
# octagon are traced in their colours (pane_compare: 90 % of the frame's stroke cells, and
# 90 % of the pane's cells in those colours where the frame has them), and the panels'
# bottom edges are continuous lines.  Ctrl+C, SIGTERM, SIGHUP and a crash (SIGSEGV) restore the
# terminal too and end with 128 + the signal's number; no way out prints the text screen.
# The terminal going away (tmux kill-session) ends it as a hang-up, status 129.
#
#   tests/frontend/terminal-test.sh KORVA_TTY KVQ KORVA_SIM PANE_COMPARE QUIZ.tsv
set -euo pipefail
korva_tty=$1
kvq=$2
korva_sim=$3
pane_compare=$4
quiz=$5
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v tmux > /dev/null; then
  echo "terminal test skipped: tmux is missing (scripts/setup.sh installs it)"
  [ "${CI:-}" = true ] && exit 1  # in CI it must run
  exit 77
fi

work=$(mktemp -d)
socket="korva-test-$$"
cleanup() {
  tmux -L "$socket" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$kvq" build "$here/menu.tsv" -o "$work/QDATA.KVQ" > "$work/kvq.log" 2>&1 || { cat "$work/kvq.log"; exit 1; }

export LC_ALL=C.UTF-8
export COLORTERM=truecolor  # 24-bit colour, as most terminals have
t() { tmux -L "$socket" "$@"; }
pane() { t capture-pane -p -t "$session"; }
fail() {
  echo "FAIL: $*"
  echo "--- pane ---"
  pane || true
  exit 1
}
# Waits until the pane shows the text (at most $2 seconds, default 20).
wait_for() {
  local text=$1 limit=${2:-20} i
  for ((i = 0; i < limit * 10; i++)); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "\"$text\" not shown within $limit s"
}
wait_status() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/status" ] && return 0
    sleep 0.1
  done
  fail "the program did not end"
}
# Starts korva-tty in a new session of the given size, with the program's arguments after
# it; the shell around it records the terminal's modes before and after and the exit status.
runs=0
session=
start() {
  rm -f "$work/status" "$work/stty.before" "$work/stty.after"
  runs=$((runs + 1))
  session="korva$runs"
  t new-session -d -s "$session" -x "$1" -y "$2" \
    "cd '${rundir:-$work}' && ulimit -c 0 && trap 'true' INT && stty -g > '$work/stty.before' && '$korva_tty' ${3:-}; echo \$? > '$work/status'; stty -g > '$work/stty.after'; exec sleep 600"
  t set-option -t "$session" window-size manual
}
# From the main menu to the personal data screen of the first player; the pane, with its
# colours, into $1.
capture_personal_data() {
  wait_for "終了する"
  sleep 0.3
  t send-keys -t "$session" Down Down Enter
  wait_for "誰のデータを見ますか"
  t send-keys -t "$session" Enter
  wait_for "AnyKey"
  sleep 0.5
  t capture-pane -e -p -t "$session" > "$1"
}
program_pid() { ps -o pid= --ppid "$(t display -p -t "$session" '#{pane_pid}')" | head -n 1 | tr -d ' '; }
check_restored() {
  local what=$1 want=$2
  wait_status
  [ "$(cat "$work/status")" = "$want" ] || fail "$what: exit status $(cat "$work/status"), expected $want"
  [ "$(t display -p -t "$session" '#{alternate_on}')" = 0 ] || fail "$what: the alternate screen is still on"
  [ "$(t display -p -t "$session" '#{cursor_flag}')" = 1 ] || fail "$what: the cursor is still hidden"
  [ "$(t display -p -t "$session" '#{mouse_any_flag}#{mouse_sgr_flag}')" = 00 ] || fail "$what: mouse reporting is still on"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "$what: terminal modes $(cat "$work/stty.after"), were $(cat "$work/stty.before")"
  echo "ok: $what restores the terminal (exit status $want)"
}

# ---- Too small, enlarged, the player data file, the main menu, item 6 ---------------------
start 70 20
wait_for "Please enlarge the terminal to 80 x 24 or more (now 70 x 20)."
wait_for "端末を 80 x 24 以上に広げて下さい（今 70 x 20）"
sleep 0.5
pane | grep -qF "新しく作成しますか" && fail "the program went on in a terminal too small"
t resize-window -t "$session" -x 80 -y 23
wait_for "(now 80 x 23)"
t resize-window -t "$session" -x 80 -y 24
wait_for "新しく作成しますか"
echo "ok: a terminal of 70 x 20 or 80 x 23 is asked to be enlarged; the program waits until it is 80 x 24"
t send-keys -t "$session" y Enter
wait_for "終了する"
sleep 0.5
screen=$(pane)
row=13
for text in ゲームを開始する ランキングを見る 個人データを見る プレーヤーを登録する プレーヤーを抹消する 終了する; do
  line=$(printf '%s\n' "$screen" | sed -n "${row}p")
  case "$line" in
    *"$text"*) ;;
    *) fail "row $row does not show $text: \"$line\"" ;;
  esac
  prefix=${line%%"$text"*}
  # Everything left of the text is one column wide (blanks, the cursor, the graphics'
  # symbols: blocks, lines, sextants, wedges).
  narrow=$(printf '%s' "$prefix" | tr -d ' \-><' | perl -CSD -pe 's/[\x{2500}-\x{259F}\x{1FB00}-\x{1FBFF}]//g')
  [ -z "$narrow" ] || fail "row $row: unexpected characters before $text: \"$prefix\""
  [ "$((${#prefix} + 1))" = 33 ] || fail "row $row: $text at column $((${#prefix} + 1)), expected 33"
  row=$((row + 1))
done
echo "ok: the six menu texts stand at column 33 of rows 13-18"
t send-keys -t "$session" Down Down Down Down Down Enter
check_restored "menu item 6" 0

if pane | grep -qF "終了する"; then fail "menu item 6: the text screen was printed on leaving"; fi

# ---- After real games: the personal data screen and a game at 80 x 24 ---------------------
games=$work/games
mkdir -p "$games"
"$kvq" build "$quiz" -o "$games/QDATA.KVQ" > "$work/kvq.log" 2>&1 || { cat "$work/kvq.log"; exit 1; }
"$korva_sim" --cwd "$games" --script "$here/personal-games.sim" > "$work/sim.log" 2>&1 ||
  { cat "$work/sim.log"; fail "korva-sim did not play the games"; }
# The headless frame of the personal data screen, from the same player file.
cp -r "$games" "$work/headless"
status=0
"$korva_sim" --cwd "$work/headless" --png "$work/personal.png" --max-time 60 \
  -e 'UNTIL "終了する" DOWN DOWN ENTER UNTIL "誰のデータを見ますか" ENTER UNTIL "AnyKey" WAIT 1' \
  > "$work/sim.log" 2>&1 || status=$?
[ "$status" = 3 ] || { cat "$work/sim.log"; fail "korva-sim did not show the personal data (status $status)"; }
cp "$games/KORVAPLY.DAT" "$games/QDATA.KVQ" "$work/"
start 80 24
capture_personal_data "$work/personal.pane"
# Red: the overall circle; cyan: the rate octagon, in this palette.
"$pane_compare" --area 44 4 79 20 "$work/personal.png" "$work/personal.pane" 0 0 FF0000 00FFFF > "$work/compare.log" ||
  { cat "$work/compare.log"; fail "the chart's strokes are missing in the terminal"; }
sed 's/^/  /' "$work/compare.log"
for text in "はなこ" "ゲーム回数" "２回" "42.5%"; do  # "AnyKey：戻る" blinks
  pane | grep -qF "$text" || fail "the personal data screen lacks $text"
done
echo "ok: the personal data screen at 80 x 24 shows its figures, and the chart's octagon and circle where the frame has them"
t send-keys -t "$session" Space
wait_for "誰のデータを見ますか"
t send-keys -t "$session" Escape
wait_for "終了する"
t send-keys -t "$session" Down Down Down Down Down Enter
check_restored "menu item 6 after the personal data" 0

# The same with /DD: the dithered panels and disk average to their colour, the strokes stay.
status=0
"$korva_sim" --cwd "$work/headless" --png "$work/personal-dd.png" --max-time 60 \
  -e 'UNTIL "終了する" DOWN DOWN ENTER UNTIL "誰のデータを見ますか" ENTER UNTIL "AnyKey" WAIT 1' -- /DD \
  > "$work/sim.log" 2>&1 || status=$?
[ "$status" = 3 ] || { cat "$work/sim.log"; fail "korva-sim did not show the personal data with /DD (status $status)"; }
start 80 24 /DD
wait_for "終了する"
sleep 0.3
t send-keys -t "$session" Down Down Enter
wait_for "誰のデータを見ますか"
t send-keys -t "$session" Enter
wait_for "AnyKey"
sleep 0.5
t capture-pane -e -p -t "$session" > "$work/personal-dd.pane"
"$pane_compare" --area 44 4 79 20 "$work/personal-dd.png" "$work/personal-dd.pane" 0 0 FF0000 00FFFF > "$work/compare.log" ||
  { cat "$work/compare.log"; fail "with /DD the chart's strokes are missing in the terminal"; }
sed 's/^/  /' "$work/compare.log"
echo "ok: with /DD too the chart's octagon and circle show where the frame has them"
t send-keys -t "$session" Space
wait_for "誰のデータを見ますか"
t send-keys -t "$session" Escape
sleep 0.3
wait_for "終了する"
# A game: the player, then the game screen.
t send-keys -t "$session" Enter
wait_for "あなたの名前を選んで下さい"
t send-keys -t "$session" Enter
wait_for "ボーダーライン"
wait_for "得点"
sleep 0.3
t capture-pane -p -t "$session" > "$work/game.pane"
for text in "ステージ" "ボーダーライン" "はなこ" "得点" "正答率"; do
  grep -qF -- "$text" "$work/game.pane" || fail "the game screen lacks $text"
done
[ "$(wc -l < "$work/game.pane")" = 24 ] || fail "the game screen is not 24 rows"
echo "ok: a game at 80 x 24 shows its screen"
t send-keys -t "$session" C-c
check_restored "Ctrl+C in a game" 130

# ---- The radar chart for several players, at 80 x 25 ----------------------------------------
# Each set: a directory with the quiz and a player file; the chart's columns 44-79, rows 4-20.
charts=$work/charts
mkdir -p "$charts"
for set in zero:0 full:100 mixed:90,20,60,100,40,80,10,70 games: long:; do
  IFS=: read -r name rates <<< "$set"
  dir=$charts/$name
  mkdir -p "$dir"
  cp "$games/QDATA.KVQ" "$dir/"
  case $name in
    zero | full) "$here/player-fixture.pl" "$dir/KORVAPLY.DAT" "$name" $rates $rates $rates $rates $rates $rates $rates $rates ;;
    mixed) "$here/player-fixture.pl" "$dir/KORVAPLY.DAT" "$name" ${rates//,/ } ;;
    games) cp "$games/KORVAPLY.DAT" "$dir/" ;;
    long)
      status=0
      "$korva_sim" --cwd "$dir" --script "$here/personal-game-long.sim" > "$work/sim.log" 2>&1 || status=$?
      [ "$status" = 0 ] || [ "$status" = 3 ] || { cat "$work/sim.log"; fail "korva-sim did not play the long game"; } ;;
  esac
  status=0
  "$korva_sim" --cwd "$dir" --png "$dir/frame.png" --max-time 60 \
    -e 'UNTIL "終了する" DOWN DOWN ENTER UNTIL "誰のデータを見ますか" ENTER UNTIL "AnyKey" WAIT 1' \
    > "$work/sim.log" 2>&1 || status=$?
  [ "$status" = 3 ] || { cat "$work/sim.log"; fail "$name: korva-sim did not show the personal data (status $status)"; }
  rundir=$dir start 80 25
  capture_personal_data "$dir/pane"
  # Every set but the zeros has strokes of both colours; the bottom edges of the table, the
  # name field and the AnyKey field (rows 24, 3, 24) are one line each.
  strokes=1
  [ "$name" = zero ] && strokes=0
  "$pane_compare" --area 44 4 79 20 --strokes "$strokes" --line 24 5 38 FFFF00 --line 3 15 30 FFFF00 \
    --line 24 61 72 FFFF00 "$dir/frame.png" "$dir/pane" 0 0 FF0000 00FFFF > "$work/compare.log" ||
    { cat "$work/compare.log"; fail "$name: the chart's circle or octagon, or a panel's edge, is not traced"; }
  sed "s/^/  $name: /" "$work/compare.log" | grep -v "column [0-9]*:"
  t send-keys -t "$session" Space
  wait_for "誰のデータを見ますか"
  t send-keys -t "$session" Escape
  wait_for "終了する"
  t send-keys -t "$session" Down Down Down Down Down Enter
  check_restored "menu item 6 after the chart of $name" 0
done
echo "ok: at 80 x 25 the chart's circle and octagon are traced for five players, the panels' bottom edges are lines"

# ---- Ways out by signal ---------------------------------------------------------------------
# With /M the program uses the mouse: the terminal reports it, until the program ends.
for way in "Ctrl+C:130:" "SIGTERM:143:/M" "SIGHUP:129:" "SIGSEGV:139:"; do
  IFS=: read -r name want args <<< "$way"
  start 80 25 "$args"
  wait_for "終了する"
  sleep 0.3
  if [ -n "$args" ]; then
    [ "$(t display -p -t "$session" '#{mouse_any_flag}#{mouse_sgr_flag}')" = 11 ] ||
      fail "mouse reporting is not on while the program uses the mouse"
  fi
  case "$name" in
    Ctrl+C) t send-keys -t "$session" C-c ;;
    SIGTERM) kill -TERM "$(program_pid)" ;;
    SIGHUP) kill -HUP "$(program_pid)" ;;
    SIGSEGV) kill -SEGV "$(program_pid)" ;;
  esac
  check_restored "$name" "$want"
  if pane | grep -qF "終了する"; then fail "$name: the text screen was printed on leaving"; fi
done

# ---- A hang-up: the terminal goes away (tmux kill-session), in the menu and in a game -------
# The shell around the program outlives the hang-up to record its status.
for where in menu game; do
  rm -f "$work/status"
  runs=$((runs + 1))
  session="korva$runs"
  t new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && ulimit -c 0 && trap 'true' HUP && '$korva_tty'; echo \$? > status"
  t set-option -t "$session" window-size manual
  wait_for "終了する"
  if [ "$where" = game ]; then
    sleep 0.3
    t send-keys -t "$session" Enter
    wait_for "あなたの名前を選んで下さい"
    t send-keys -t "$session" Enter
    wait_for "ボーダーライン"
  fi
  t kill-session -t "$session"
  wait_status
  [ "$(cat "$work/status")" = 129 ] || fail "tmux kill-session in the $where: exit status $(cat "$work/status"), expected 129"
  echo "ok: tmux kill-session in the $where ends the program as a hang-up (status 129)"
done
