#!/usr/bin/env bash
# A benchmark, not a test: what the game over costs the terminal (korva-tty under tmux,
# 80 x 25, symbols), from the closing comment to the ranking.
#
#   bench/game-over.sh [BUILD_DIR] [RUNS]
#
# A game of stage 1 is lost on purpose (every answer wrong, read from the pane as
# "ＡたすＢは？").  The CPU of all the process's threads is taken, as a share of one core,
# over two spans: the first 5 s of the closing comment (typed into the panel, then
# "ゲームオーバー" slides in), and the 5 s from the moment the text is cleared (the closing
# spiral, about 1 s, then the ranking drawn).  One line per run.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 COLORTERM=truecolor KORVA_GRAPHICS=symbols
work=$(mktemp -d)
socket="korva-gameover-$$"
trap 'tmux -L "$socket" kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
"$build/kvq" build "$top/tests/frontend/menu.tsv" -o "$work/QDATA.KVQ" > /dev/null 2>&1

t() { tmux -L "$socket" "$@"; }
pane() { t capture-pane -p -t over; }
wait_pane() {
  local i
  for ((i = 0; i < ${2:-30} * 20; i++)); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# The CPU time of all the process's threads so far, in nanoseconds (the scheduler's own
# count, finer than the clock ticks of /proc/PID/stat).
cpu() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
share() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { printf "%.2f %%", (b - a) / 1e9 / t * 100 }'; }
# Answers question $1 wrong: any choice but the sum.
answer_wrong() {
  local screen a b want line i=0 k
  k=$(printf '%s' "$1" | sed 'y/0123456789/０１２３４５６７８９/')
  wait_pane "第　${k}　問" 60 || return 1
  sleep 1.5
  screen=$(pane)
  read -r a b < <(printf '%s\n' "$screen" | grep -o '[０１２３４５６７８９]*たす[０１２３４５６７８９]*は？' |
    head -n 1 | sed 'y/０１２３４５６７８９/0123456789/; s/たす/ /; s/は？//' || true)
  want=$(printf '%s' "$((${a:-0} + ${b:-0}))" | sed 'y/0123456789/０１２３４５６７８９/')
  while IFS= read -r line; do
    [ "$(printf '%s' "$line" | sed 's/[ 　]*$//' | grep -o '[０１２３４５６７８９]*$' || true)" != "$want" ] && break
    i=$((i + 1))
  done < <(printf "%s\n" "$screen" | sed -n 12,16p)
  for ((; i > 0; i--)); do t send-keys -t over Down; done
  t send-keys -t over Enter
}

for ((run = 1; run <= runs; run++)); do
  rm -f "$work/KORVAPLY.DAT"
  "$build/korva-sim" --cwd "$work" --idle-limit 1 -e 'UNTIL "新しく作成しますか" 30 "y" ENTER
    UNTIL "終了する" 30 DOWN DOWN DOWN ENTER UNTIL "入力して下さい" "たろう" ENTER
    UNTIL "登録しました" WAIT 3 ESC UNTIL "終了する" DOWN DOWN DOWN DOWN DOWN ENTER' > /dev/null 2>&1 || true
  t new-session -d -s over -x 80 -y 25 "cd '$work' && exec '$build/korva-tty'"
  wait_pane "終了する" 30 && sleep 1
  t send-keys -t over Enter
  wait_pane "あなたの名前を選んで下さい" && sleep 0.5
  t send-keys -t over Enter
  for q in 1 2 3 4 5 6 7 8; do
    pane | grep -qF "なさけなや" && break
    answer_wrong "$q" || break
  done
  wait_pane "なさけなや" 60 || { pane; echo "game over not reached"; exit 1; }
  pid=$(t display -p -t over '#{pane_pid}')
  a=$(cpu "$pid"); sleep 5; b=$(cpu "$pid")
  wait_pane "ゲームオーバー" 30
  for ((i = 0; i < 600; i++)); do pane | grep -qF "ゲームオーバー" || break; sleep 0.05; done
  c=$(cpu "$pid"); sleep 5; d=$(cpu "$pid")
  echo "run $run: closing comment, first 5 s: $(share "$a" "$b" 5); spiral and ranking, 5 s: $(share "$c" "$d" 5)"
  t kill-session -t over
  sleep 0.3
done
