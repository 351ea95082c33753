#!/usr/bin/env bash
# A benchmark, not a test: what each screen that waits for the player costs while nobody
# touches the keyboard, in each front end.
#
#   bench/waiting-screens.sh [BUILD_DIR] [SECONDS] [headless|terminal|window]...
#
# Each front end is brought to each waiting screen (menu, ranking page, personal data, name
# entry, player choice, a question's countdown, the roulette, the genre choice) and left
# there; once the screen's tune has ended (4 s; the countdown at once), over SECONDS (default 10; the countdown 5, as it lasts 10) the CPU time of all its
# threads is taken as a share of one core, and their context switches (voluntary and not)
# as wake-ups per second.  The headless machine is korva-sim on the real clock; the terminal
# korva-tty under tmux (80 x 25), which answers the questions by reading the pane; the window
# korva under Xvfb with SDL's dummy audio driver, driven blind by key presses, so it cannot
# answer questions and the roulette and the genre choice are left out there.  The genre
# choice needs the bundled quiz (the terminal's quiz has too few questions a genre for it),
# whose questions only the headless machine answers: it is measured there alone.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
shift $(($# > 2 ? 2 : $#))
ends=("$@")
[ ${#ends[@]} -gt 0 ] || ends=(headless terminal window)
top=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8
ticks=$(getconf CLK_TCK)

if [ "${KORVA_WAITING_INSIDE:-}" != window ]; then
  work=$(mktemp -d)
  socket="korva-waiting-$$"
  trap 'tmux -L "$socket" kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
  # The front-end tests' quiz, whose questions the terminal can answer; the bundled one in
  # bundled/, whose genres hold enough questions for the genre choice of stage 3.
  mkdir "$work/bundled"
  "$build/kvq" build "$top/tests/frontend/menu.tsv" -o "$work/QDATA.KVQ" > /dev/null 2>&1
  "$build/kvq" build "$top/data/quiz.tsv" -o "$work/bundled/QDATA.KVQ" > /dev/null 2>&1
  # A player data file with one player, so every screen has someone to show.
  for dir in "$work" "$work/bundled"; do
    "$build/korva-sim" --cwd "$dir" --idle-limit 1 -e 'UNTIL "新しく作成しますか" 30 "y" ENTER
      UNTIL "終了する" 30 DOWN DOWN DOWN ENTER UNTIL "入力して下さい" "たろう" ENTER
      UNTIL "登録しました" WAIT 3 ESC UNTIL "終了する" DOWN DOWN DOWN DOWN DOWN ENTER' > /dev/null || true
  done
else
  work=$KORVA_WAITING_WORK
fi

# One line per thread of process $1: its id, CPU ticks and context switches.
sample() {
  local t
  for t in /proc/"$1"/task/*; do
    echo "$(basename "$t") $(awk '{print $14 + $15}' "$t/stat" 2> /dev/null || echo 0) \
$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$t/status" 2> /dev/null || echo 0)"
  done
}
# measure FRONT_END SCREEN PID SECONDS: one row of the table.  Threads are matched by id:
# one that starts meanwhile counts from zero, one that ends meanwhile (SDL's audio thread
# resting) counts for nothing.
measure() {
  sample "$3" > "$work/before"
  sleep "$4"
  sample "$3" > "$work/after"
  awk -v f="$1" -v s="$2" -v t="$4" -v hz="$ticks" '
    NR == FNR { cpu[$1] = $2; sw[$1] = $3; next }
    { c += $2 - cpu[$1]; w += $3 - sw[$1] }
    END { printf "| %s | %s | %.2f %% | %.0f |\n", f, s, c / hz / t * 100, w / t }' "$work/before" "$work/after"
}
span() { [ "$1" = countdown ] && echo 5 || echo "$seconds"; }
# Time on a screen before it is measured: its tune has ended (the countdown has none).
settle() { [ "$1" = countdown ] && echo 0.5 || echo 4; }

# Ways to each screen from the main menu (korva-sim steps; the terminal and the window
# press the same keys).
declare -A route=(
  [menu]=''
  [ranking]='DOWN ENTER UNTIL "AnyKey：次へ"'
  [personal]='DOWN DOWN ENTER UNTIL "誰のデータを見ますか" ENTER UNTIL "AnyKey：戻る"'
  [name-entry]='DOWN DOWN DOWN ENTER UNTIL "入力して下さい"'
  [player-choice]='ENTER UNTIL "あなたの名前を選んで下さい"'
  [countdown]='ENTER UNTIL "あなたの名前を選んで下さい" ENTER UNTIL "たす１は？" WAIT 1.5'
  [roulette]='ENTER UNTIL "あなたの名前を選んで下さい" ENTER REPEAT 8 RIGHT 0.3 END UNTIL "なにかキーを押して下さい" 60'
  [genre-choice]='WHEN "ジャンルを選んで下さい" SCREEN WAIT 600 END ENTER UNTIL "あなたの名前を選んで下さい" ENTER REPEAT 8 RIGHT 0.3 END UNTIL "なにかキーを押して下さい" 60 WAIT 1 SPACE REPEAT 8 RIGHT 0.3 END WAIT 600'
)
screens=(${KORVA_WAITING_SCREENS:-menu ranking personal name-entry player-choice countdown roulette genre-choice})

headless() {
  local screen pid dir
  for screen in "${screens[@]}"; do
    rm -f "$work/reached"
    dir=$work
    [ "$screen" = genre-choice ] && dir=$work/bundled
    "$build/korva-sim" --cwd "$dir" --real-time --idle-limit 600 \
      -e "UNTIL \"終了する\" 30 ${route[$screen]} SCREEN WAIT 600" > "$work/reached" 2> /dev/null &
    # (the genre choice's route marks it with a rule, as it comes between two questions)
    pid=$!
    for ((i = 0; i < 3000; i++)); do
      grep -q -- '--- screen' "$work/reached" 2> /dev/null && break
      sleep 0.1
    done
    sleep "$(settle "$screen")"
    measure headless "$screen" "$pid" "$(span "$screen")"
    kill "$pid"
    wait "$pid" 2> /dev/null || true
  done
}

# ---- The terminal ----------------------------------------------------------------------
t() { tmux -L "$socket" "$@"; }
pane() { t capture-pane -p -t waiting; }
wait_pane() {
  local i
  for ((i = 0; i < ${2:-30} * 10; i++)); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Answers question $1 (1-8) of a stage right: "ＡたすＢは？" is A + B.  The choices stand
# on lines 12-16 of the pane, each ending in its number.
answer() {
  local screen a b want line i=0 k
  k=$(printf '%s' "$1" | sed 'y/0123456789/０１２３４５６７８９/')
  wait_pane "第　${k}　問" 60 || return 0
  sleep 2
  screen=$(pane)
  read -r a b < <(printf '%s\n' "$screen" | grep -o '[０１２３４５６７８９]*たす[０１２３４５６７８９]*は？' |
    head -n 1 | sed 'y/０１２３４５６７８９/0123456789/; s/たす/ /; s/は？//' || true)
  want=$(printf '%s' "$((${a:-0} + ${b:-0}))" | sed 'y/0123456789/０１２３４５６７８９/')
  while IFS= read -r line; do
    [ "$(printf '%s' "$line" | sed 's/[ 　]*$//' | grep -o '[０１２３４５６７８９]*$' || true)" = "$want" ] && break
    i=$((i + 1))
  done < <(printf "%s\n" "$screen" | sed -n 12,16p)
  [ "$i" -lt 5 ] || i=0
  for ((; i > 0; i--)); do t send-keys -t waiting Down; done
  t send-keys -t waiting Enter
  sleep 0.5
}
keys() { t send-keys -t waiting "$@"; }
# Presses Enter until TEXT shows: a key typed while a screen is still being drawn is
# discarded by it, as for a person.
enter_until() {
  local try
  for try in 1 2 3 4 5; do
    keys Enter
    wait_pane "$1" 3 && return 0
  done
  return 1
}
terminal() {
  local screen pid
  for screen in "${screens[@]}"; do
    t new-session -d -s waiting -x 80 -y 25 "cd '$work' && exec '$build/korva-tty'"
    wait_pane "終了する" 30 && sleep 1
    case $screen in
      menu) ;;
      ranking) keys Down Enter; wait_pane "AnyKey：次へ" ;;
      personal) keys Down Down Enter; wait_pane "誰のデータを見ますか" && sleep 0.5 && keys Enter; wait_pane "AnyKey：戻る" ;;
      name-entry) keys Down Down Down Enter; wait_pane "入力して下さい" ;;
      player-choice) enter_until "あなたの名前を選んで下さい" ;;
      countdown) enter_until "あなたの名前を選んで下さい"; sleep 0.5; enter_until "ステージ"
        wait_pane "たす"; sleep 1.5 ;;
      roulette)
        enter_until "あなたの名前を選んで下さい"; sleep 0.5; enter_until "ステージ"
        for q in 1 2 3 4 5 6 7 8; do answer "$q"; done
        wait_pane "なにかキーを押して下さい" 60 || { pane; echo "roulette not reached"; } ;;
      genre-choice) t kill-session -t waiting; continue ;;
    esac
    sleep "$(settle "$screen")"
    pid=$(t display -p -t waiting '#{pane_pid}')
    measure terminal "$screen" "$pid" "$(span "$screen")"
    t kill-session -t waiting
    sleep 0.3
  done
}

# ---- The window ------------------------------------------------------------------------
window() {
  local screen pid
  for screen in menu ranking personal name-entry player-choice countdown; do
    (cd "$work" && exec "$build/korva" > /dev/null 2>&1) &
    pid=$!
    "$build/xpoke" wait KORVA 20 > /dev/null
    sleep 3
    x() { "$build/xpoke" keys KORVA "$@"; }
    case $screen in
      menu) ;;
      ranking) x Down Return ;;
      personal) x Down Down Return; sleep 2; x Return ;;
      name-entry) x Down Down Down Return ;;
      player-choice) x Return ;;
      countdown) x Return; sleep 2; x Return; sleep 4 ;;
    esac
    sleep "$(settle "$screen")"
    measure window "$screen" "$pid" "$(span "$screen")"
    kill "$pid"
    wait "$pid" 2> /dev/null || true
  done
}

if [ "${KORVA_WAITING_INSIDE:-}" = window ]; then
  window
  exit 0
fi
echo "| Front end | Screen | CPU | Wake-ups a second |"
echo "|---|---|---|---|"
for end in "${ends[@]}"; do
  case $end in
    headless) headless ;;
    terminal) terminal ;;
    window)
      KORVA_WAITING_INSIDE=window KORVA_WAITING_WORK="$work" SDL_AUDIODRIVER=dummy \
        xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$build" "$seconds" ;;
  esac
done
