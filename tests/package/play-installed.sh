#!/usr/bin/env bash
# Plays an installed game as a player would, from the home directory and without arguments:
# the installed quiz must be found, a player registered, a game played and recorded, the
# player file kept in ~/.local/share/korva/ (the quiz's directory is not the player's to
# write), and a second run must find the player again.
#
#   tests/package/play-installed.sh VERSION
#
# Runs as whoever calls it, with PATH, HOME (and any XDG_* variables) as given: the programs
# are the installed ones PATH finds.  The caller makes sure the quiz's directory is not
# writable for that user.
set -euo pipefail
version=$1
fail() { echo "FAIL: $*"; [ -f "$HOME/screen.txt" ] && { echo "--- last screen ---"; cat "$HOME/screen.txt"; }; exit 1; }

cd "$HOME"
for program in korva korva-tty korva-sim kvq; do
  said=$("$program" --version) || fail "$program --version failed"
  [ "$said" = "$program $version" ] || fail "$program --version says \"$said\", not \"$program $version\""
done

# First run: create the player file, register たろう, lose a game in stage 1, leave.
cat > first.sim <<'SIM'
UNTIL "新しく作成しますか" "y" ENTER
UNTIL "終了する" DOWN DOWN DOWN ENTER
UNTIL "入力して下さい" "たろう" ENTER
UNTIL "終了する" ENTER
UNTIL "あなたの名前を選んで下さい" ENTER
REPEAT 8 WRONG 2 END
UNTIL "ゲームオーバー" 20
UNTIL "終了する" 60
UP ENTER
SIM
status=0
korva-sim --script first.sim --screen screen.txt --idle-limit 5 > first.out 2>&1 || status=$?
[ "$status" = 0 ] || { cat first.out; fail "the first run ended with status $status"; }
data=${XDG_DATA_HOME:-$HOME/.local/share}/korva
[ -f "$data/KORVAPLY.DAT" ] || fail "no player file in $data (home: $(find "$HOME" | sort | tr '\n' ' '))"
[ "$(stat -c %a "$data")" = 700 ] || fail "$data has mode $(stat -c %a "$data"), not 700"
[ "$(stat -c %s "$data/KORVAPLY.DAT")" = 5120 ] || fail "the player file is not 5120 bytes"
grep -q "$(printf '\x82\xbd\x82\xeb\x82\xa4')" "$data/KORVAPLY.DAT" || fail "たろう is not in the player file"

# Second run: the player is found (no question about creating the file), with the game counted.
cat > second.sim <<'SIM'
UNTIL "終了する" DOWN DOWN ENTER
UNTIL "誰のデータを見ますか" ENTER
UNTIL "AnyKey：戻る"
SIM
status=0
korva-sim --script second.sim --screen screen.txt --idle-limit 1 > second.out 2>&1 || status=$?
[ "$status" = 3 ] || { cat second.out; fail "the second run ended with status $status, not at the personal data"; }
grep -q "たろう" screen.txt || fail "the second run does not show たろう"
grep -q "ゲーム回数　*１回" screen.txt || fail "the second run does not count たろう's game"
if grep -q "新しく作成しますか" second.out screen.txt; then fail "the second run asked for a new player file"; fi
echo "ok: installed quiz found, player file in $data, found again by a second run"
