#!/usr/bin/env bash
# A benchmark, not a test: CPU used by the real front ends idling in the main menu.
#
#   tests/frontend/idle-cpu.sh [BUILD_DIR] [SECONDS]
#
# The window (korva under Xvfb, 1600 x 1000, SDL's dummy audio driver) and the terminal
# (korva-tty under tmux, 80 x 25) each reach the main menu and idle there for SECONDS
# (default 10); the CPU time of all the process's threads over that span is printed as a
# share of one core, three runs each, and for the window also by thread; then the
# process's peak resident memory (VmHWM).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
socket="korva-idle-$$"
trap 'tmux -L "$socket" kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
"$build/kvq" build "$here/menu.tsv" -o "$work/QDATA.KVQ" > /dev/null
# A player data file, so the program starts without asking.
"$build/korva-sim" --cwd "$work" -e 'UNTIL "新しく作成しますか" 30 "y" ENTER UNTIL "終了する" 30 DOWN DOWN DOWN DOWN DOWN ENTER' > /dev/null
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "$1"; }

if [ "${KORVA_IDLE_INSIDE:-}" = window ]; then
  cd "$work"
  "$build/korva" > /dev/null 2>&1 &
  pid=$!
  "$build/xpoke" wait KORVA 20 > /dev/null
  sleep 2
  for t in /proc/$pid/task/*; do echo "$(basename "$t") $(cat "$t/comm") $(cpu "$t/stat")"; done | sort > before
  sleep "$seconds"
  for t in /proc/$pid/task/*; do echo "$(basename "$t") $(cat "$t/comm") $(cpu "$t/stat")"; done | sort > after
  join before after | awk -v s="$seconds" -v hz="$ticks" \
    '{d = ($5 - $3) / hz / s * 100; total += d; by = by sprintf(" %s %.2f%%", $2, d)}
     END {printf "window: %.2f %% of one core (%s )\n", total, by}'
  echo "window: peak resident $(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")"
  "$build/xpoke" keys KORVA Down Down Down Down Down Return
  wait "$pid"
  exit 0
fi

for run in 1 2 3; do
  KORVA_IDLE_INSIDE=window SDL_AUDIODRIVER=dummy \
    "$(dirname "$0")/with-xvfb.sh" 1600x1000x24 "$0" "$build" "$seconds"
done

for run in 1 2 3; do
  tmux -L "$socket" new-session -d -s "idle$run" -x 80 -y 25 "cd '$work' && '$build/korva-tty'; sleep 60"
  for ((i = 0; i < 100; i++)); do
    tmux -L "$socket" capture-pane -p -t "idle$run" | grep -q 終了する && break
    sleep 0.1
  done
  pid=$(ps -o pid= --ppid "$(tmux -L "$socket" display -p -t "idle$run" '#{pane_pid}')" | head -n 1 | tr -d ' ')
  sleep 2
  before=$(cpu "/proc/$pid/stat")
  sleep "$seconds"
  after=$(cpu "/proc/$pid/stat")
  awk -v a="$before" -v b="$after" -v s="$seconds" -v hz="$ticks" \
    'BEGIN {printf "terminal: %.2f %% of one core\n", (b - a) / hz / s * 100}'
  echo "terminal: peak resident $(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")"
  tmux -L "$socket" send-keys -t "idle$run" Down Down Down Down Down Enter
  sleep 0.5
done
