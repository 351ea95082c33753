#!/usr/bin/env bash
# Under a file size limit (ulimit -f 4: 4 KB, less than the 5,120-byte player data file) a
# registration's save is refused by the system: korva-sim and korva-tty say so on the message
# line and go on, where SIGXFSZ used to end them in the middle of the save.  The player data
# file stays as it was, no temporary file is left, the program ends with status 0 from its
# menu, and korva-tty leaves the terminal as it was (main screen).
#
#   tests/frontend/file-size-limit-test.sh KORVA_SIM KORVA_TTY KVQ QUIZ.tsv
set -euo pipefail
korva_sim=$1
korva_tty=$2
kvq=$3
quiz=$4

work=$(mktemp -d)
socket="korva-fsize-$$"
cleanup() {
  command -v tmux > /dev/null && tmux -L "$socket" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
export LC_ALL=C.UTF-8
mkdir "$work/game"
"$kvq" build "$quiz" -o "$work/game/QDATA.KVQ" > "$work/kvq.log" 2>&1 || { cat "$work/kvq.log"; exit 1; }
quit='UNTIL "終了する" DOWN DOWN DOWN DOWN DOWN ENTER'
"$korva_sim" --cwd "$work/game" -e "UNTIL \"新しく作成しますか\" \"y\" ENTER $quit" > "$work/sim.log" 2>&1 ||
  { cat "$work/sim.log"; fail "korva-sim did not create the player data file"; }
cp "$work/game/KORVAPLY.DAT" "$work/before.DAT"
listing() { ls -A "$work/game" | tr '\n' ' '; }
entries=$(listing)
register='UNTIL "終了する" DOWN DOWN DOWN ENTER UNTIL "入力して下さい" "a" ENTER'
refused="サイズ制限で保存できません。"

# ---- korva-sim ----------------------------------------------------------------------------
status=0
(ulimit -f 4 && exec "$korva_sim" --cwd "$work/game" --screen "$work/screen.txt" \
  -e "$register UNTIL \"$refused\" 10 $quit") > "$work/sim.log" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/sim.log" "$work/screen.txt"; fail "korva-sim under ulimit -f 4: status $status"; }
cmp -s "$work/game/KORVAPLY.DAT" "$work/before.DAT" || fail "korva-sim: the player data file changed"
[ "$(listing)" = "$entries" ] || fail "korva-sim: files left behind: $(listing), were $entries"
echo "ok: korva-sim under ulimit -f 4 says \"$refused\" and ends from its menu with status 0"

# ---- korva-tty ----------------------------------------------------------------------------
if ! command -v tmux > /dev/null; then
  echo "korva-tty part skipped: tmux is missing (scripts/setup.sh installs it)"
  [ "${CI:-}" = true ] && exit 1  # in CI it must run
  exit 0
fi
t() { tmux -L "$socket" "$@"; }
pane() { t capture-pane -p -t fsize; }
wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  pane
  fail "korva-tty: \"$1\" not shown within 20 s"
}
t new-session -d -s fsize -x 80 -y 24 \
  "cd '$work/game' && ulimit -c 0 && ulimit -f 4 && KORVA_GRAPHICS=symbols '$korva_tty'; echo \$? > '$work/status'; exec sleep 600"
wait_for "終了する"
t send-keys -t fsize Down Down Down Enter
wait_for "入力して下さい"
t send-keys -t fsize a Enter
wait_for "$refused"
wait_for "終了する"
t send-keys -t fsize Down Down Down Down Down Enter
for ((i = 0; i < 100; i++)); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
[ "$(cat "$work/status" 2> /dev/null)" = 0 ] || fail "korva-tty under ulimit -f 4: status $(cat "$work/status" 2> /dev/null)"
[ "$(t display -p -t fsize '#{alternate_on}')" = 0 ] || fail "korva-tty: the alternate screen is still on"
cmp -s "$work/game/KORVAPLY.DAT" "$work/before.DAT" || fail "korva-tty: the player data file changed"
[ "$(listing)" = "$entries" ] || fail "korva-tty: files left behind: $(listing), were $entries"
echo "ok: korva-tty under ulimit -f 4 says \"$refused\", ends with status 0 and restores the terminal"
