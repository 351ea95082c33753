#!/usr/bin/env bash
# Where a front end's idle time goes: records the window (korva under Xvfb, SDL's dummy audio
# driver) or the terminal (korva-tty under tmux, 80 x 25) idling in the main menu with perf,
# SECONDS long, and prints perf's report by symbol, then counts its system calls for 5 s.
#
#   bench/idle-profile.sh [BUILD_DIR] [window|terminal] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
which=${2:-window}
seconds=${3:-20}
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "$which" = window ] && [ "${KORVA_PROFILE_INSIDE:-}" != 1 ]; then
  KORVA_PROFILE_INSIDE=1 SDL_AUDIODRIVER=dummy "$(dirname "$0")/../tests/frontend/with-xvfb.sh" 1600x1000x24 "$0" "$build" "$which" "$seconds"
  exit
fi
work=$(mktemp -d)
socket="korva-profile-$$"
trap 'tmux -L "$socket" kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
"$build/kvq" build "$top/tests/frontend/menu.tsv" -o "$work/QDATA.KVQ" > /dev/null
"$build/korva-sim" --cwd "$work" -e 'UNTIL "新しく作成しますか" 30 "y" ENTER UNTIL "終了する" 30 DOWN DOWN DOWN DOWN DOWN ENTER' > /dev/null
if [ "$which" = window ]; then
  (cd "$work" && exec "$build/korva" > /dev/null 2>&1) &
  pid=$!
  "$build/xpoke" wait KORVA 20 > /dev/null
  leave() { "$build/xpoke" keys KORVA Down Down Down Down Down Return; wait "$pid" || true; }
else
  tmux -L "$socket" new-session -d -s profile -x 80 -y 25 "cd '$work' && exec '$build/korva-tty'"
  for ((i = 0; i < 100; i++)); do
    tmux -L "$socket" capture-pane -p -t profile | grep -q 終了する && break
    sleep 0.1
  done
  pid=$(tmux -L "$socket" display -p -t profile '#{pane_pid}')
  leave() { tmux -L "$socket" send-keys -t profile Down Down Down Down Down Enter; sleep 0.5; }
fi
sleep 2
perf record -q -F 2000 -g -p "$pid" -o "$work/perf.data" -- sleep "$seconds" > /dev/null 2>&1
strace -f -c -p "$pid" -o "$work/strace.txt" > /dev/null 2>&1 &
tracer=$!
sleep 5
kill -INT "$tracer"
wait "$tracer" || true
leave
echo "== perf report ($which, self time by symbol)"
perf report -i "$work/perf.data" --no-children --sort dso,symbol --stdio -g none 2> /dev/null |
  grep -v '^#' | grep '%' | head -30 || true
echo "== system calls over 5 s (strace -c)"
head -25 "$work/strace.txt" || true
