#!/usr/bin/env bash
# A quiz source played straight from the command line, as kvq would build it: a source with
# errors ends korva-sim, korva-tty and korva with status 1 and kvq's messages before anything
# is shown (no terminal, no window, no screen or picture written); one with warnings prints
# them and plays; a played source asks its own questions and keeps the player data file its
# header names beside it; a .txt that holds a quiz data file's magic is played as that file.
#
#   tests/source/source-quiz-test.sh KORVA_SIM KORVA_TTY KORVA KVQ FIXTURES
set -euo pipefail
korva_sim=$1
korva_tty=$2
korva=$3
kvq=$4
fixtures=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
export LC_ALL=C.UTF-8
cd "$work"
cp "$fixtures/bad.tsv" "$fixtures/warnings.tsv" .

# kvq check's messages are the ones the game prints.
set +e
"$kvq" check bad.tsv 2> bad.expected
"$kvq" check warnings.tsv 2> warnings.expected
set -e
[ -s bad.expected ] && [ -s warnings.expected ] || fail "kvq check gave no messages"

# Errors: status 1, the messages and nothing else, nothing shown.
run() {  # NAME COMMAND...: runs with no terminal and no display; status, stdout, stderr kept
  local name=$1
  shift
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" < /dev/null > "$name.out" 2> "$name.err"
  echo $? > "$name.status"
  set -e
}
run sim "$korva_sim" --screen sim.screen --png sim.png -- bad.tsv
run tty "$korva_tty" bad.tsv
run window "$korva" /S0 bad.tsv
for name in sim tty window; do
  [ "$(cat $name.status)" = 1 ] || fail "$name: a source with errors ends with status $(cat $name.status), not 1"
  cmp -s bad.expected "$name.err" || { fail "$name: the messages differ from kvq's"; diff bad.expected "$name.err" | head -5; }
  [ ! -s "$name.out" ] || fail "$name: printed $(head -c 200 "$name.out")"
done
[ ! -e sim.screen ] && [ ! -e sim.png ] || fail "korva-sim wrote a screen or a picture for a source with errors"
[ ! -e KORVAPLY.DAT ] || fail "a player data file was made for a source with errors"

# Warnings: printed, and the game goes on to the main menu and ends from it.
create_and_quit='UNTIL "新しく作成しますか" "y" ENTER
UNTIL "終了する" DOWN DOWN DOWN DOWN DOWN ENTER'
run warned "$korva_sim" --idle-limit 5 -e "$create_and_quit" -- warnings.tsv
[ "$(cat warned.status)" = 0 ] || fail "a source with warnings: status $(cat warned.status); $(cat warned.err)"
cmp -s warnings.expected warned.err || { fail "the warnings differ from kvq's"; diff warnings.expected warned.err | head -5; }
[ -s KORVAPLY.DAT ] || fail "no player data file beside the source with warnings"
rm -f KORVAPLY.DAT KORVAPLY.DAT.LCK

# A source played from another directory, its name in capitals: its own questions, and the
# player data file its header names, beside it.
mkdir class
{
  echo "#player-file:CLASS1.DAT"
  for g in 1 2 3 4 5 6 7 8; do echo "#genre:$g:ジャンル$g"; done
  for q in $(seq 1 128); do
    wide=$(echo "$q" | sed 'y/0123456789/０１２３４５６７８９/')
    printf '%d\t教室の第%s問でしょう？\t答%s\t甲\t乙\t丙\t丁\n' $(( (q - 1) / 16 + 1 )) "$wide" "$wide"
  done
} > class/QUIZ.TSV
cp class/QUIZ.TSV class.orig
run played "$korva_sim" --idle-limit 1 --screen played.screen \
  -e 'UNTIL "新しく作成しますか" "y" ENTER' \
  -e 'UNTIL "終了する" DOWN DOWN DOWN ENTER' -e 'UNTIL "入力して下さい" "はなこ" ENTER' \
  -e 'UNTIL "終了する" ENTER' -e 'UNTIL "あなたの名前を選んで下さい" ENTER' -e 'UNTIL "問でしょう？" 60' \
  -- class/QUIZ.TSV
[ "$(cat played.status)" = 3 ] || fail "the played source: status $(cat played.status) (3: stopped at its idle limit); $(cat played.err)"
! grep -v "^korva-sim: the idle limit was reached" played.err || fail "the played source printed messages"
grep -q "教室の第.*問でしょう？" played.screen || { fail "no question of the source on screen"; cat played.screen; }
[ "$(stat -c %s class/CLASS1.DAT 2> /dev/null)" = 5120 ] || fail "no player data file CLASS1.DAT beside the source"
[ ! -e KORVAPLY.DAT ] && [ ! -e class/KORVAPLY.DAT ] || fail "a player data file of the default name was made"
cmp -s class.orig class/QUIZ.TSV || fail "the source was changed"

# A .txt holding a quiz data file's magic is that file: played, no messages.
"$kvq" build class/QUIZ.TSV -o data.txt
run data "$korva_sim" --idle-limit 5 -e "$create_and_quit" -- data.txt
[ "$(cat data.status)" = 0 ] || fail "a quiz data file named .txt: status $(cat data.status); $(cat data.err)"
[ ! -s data.err ] || fail "a quiz data file named .txt printed $(cat data.err)"
[ -s CLASS1.DAT ] || fail "no player data file for the quiz data file named .txt"

# Any other name keeps the program's own check: the wrong magic is fatal error 3.
printf 'not a quiz\n' > other.dat
run other "$korva_sim" --screen other.screen -- other.dat
[ "$(cat other.status)" = 0 ] && grep -q "指定のデータがクイズデータではありません。" other.screen ||
  fail "a file of another name with the wrong magic: status $(cat other.status), not fatal error 3"

[ "$failures" = 0 ] || exit 1
echo "source quiz: all cases pass"
