#!/usr/bin/env bash
# Runs a command on an X server of its own:  with-xvfb.sh "SCREEN" COMMAND [ARG...]
# (SCREEN as Xvfb's -screen 0 takes it, e.g. 1600x1000x24).
#
# Xvfb picks its own free display number (-displayfd), so servers started at the same time
# by different test runs never share one; xvfb-run -a chooses racily and a second run could
# end up talking to the first one's server, which then vanishes under it.  -noreset: a
# server that resets when its last client leaves refuses connections for a moment, and a
# test that closes its window and opens the next one can hit that moment.
set -euo pipefail
screen=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3> "$fifo" > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -f "$fifo"' EXIT
display=
read -r -t 20 display < "$fifo" || true
if [ -z "$display" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
