#!/usr/bin/env bash
# A benchmark, not a test: what the terminal's graphics modes cost on the screens that change
# by themselves, the main menu (its cursor arrow) and a question's countdown.
#
#   bench/picture-cost.sh [BUILD_DIR] [SECONDS] [MODE]...
#
# korva-tty runs under tmux in an 80 x 26 pane with KORVA_GRAPHICS set to each MODE (default
# symbols sixel kitty).  tmux tells no cell size, so the picture modes draw cells of 8 x 16:
# the picture at 640 x 400.  The keys are pressed blind, at the times the screens need (the
# picture modes show no text to wait for): the countdown is measured from 1.5 s after its
# question shows, over 5 s.  For each screen: korva-tty's CPU time as a share of one core
# (the scheduler's count in nanoseconds, all threads), and the bytes it wrote a second (what
# tmux read from the pane).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-8}
shift $(($# > 2 ? 2 : $#))
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(symbols sixel kitty)
top=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8
work=$(mktemp -d)
socket="korva-picture-$$"
t() { tmux -L "$socket" "$@"; }
trap 't kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
"$build/kvq" build "$top/tests/frontend/menu.tsv" -o "$work/QDATA.KVQ" > /dev/null 2>&1
"$build/korva-sim" --cwd "$work" --idle-limit 1 -e 'UNTIL "新しく作成しますか" 30 "y" ENTER
  UNTIL "終了する" 30 DOWN DOWN DOWN ENTER UNTIL "入力して下さい" "たろう" ENTER
  UNTIL "登録しました" WAIT 3 ESC UNTIL "終了する" DOWN DOWN DOWN DOWN DOWN ENTER' > /dev/null || true

cpu() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d", s}'; }
# measure MODE SCREEN PID SECONDS
measure() {
  local c0 c1 b0 b1
  c0=$(cpu "$3")
  b0=$(stat -c %s "$work/out")
  sleep "$4"
  c1=$(cpu "$3")
  b1=$(stat -c %s "$work/out")
  awk -v m="$1" -v s="$2" -v c=$((c1 - c0)) -v b=$((b1 - b0)) -v t="$4" \
    'BEGIN { printf "| %s | %s | %.2f %% | %.0f B/s |\n", m, s, c / 1e9 / t * 100, b / t }'
}

echo "| Mode | Screen | CPU | Output |"
echo "|---|---|---|---|"
for mode in "${modes[@]}"; do
  for screen in menu countdown; do
    : > "$work/out"
    t new-session -d -s picture -x 80 -y 26 "cd '$work' && KORVA_GRAPHICS=$mode exec '$build/korva-tty'"
    t set-option -t picture window-size manual
    t pipe-pane -t picture -O "cat >> '$work/out'"
    sleep 3
    pid=$(t display -p -t picture '#{pane_pid}')
    case $screen in
      menu) sleep 1 ;;
      countdown)
        t send-keys -t picture Enter
        sleep 1.5
        t send-keys -t picture Enter
        sleep 9.7  # the stage's announcement and the question (8.2 s), 1.5 s of countdown
        if [ "$mode" = symbols ] && ! t capture-pane -p -t picture | grep -qF "たす"; then
          echo "the countdown was not reached:" >&2
          t capture-pane -p -t picture >&2
        fi
        ;;
    esac
    measure "$mode" "$screen" "$pid" "$([ "$screen" = countdown ] && echo 5 || echo "$seconds")"
    t kill-session -t picture
    sleep 0.3
  done
done
