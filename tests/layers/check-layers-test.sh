#!/bin/sh
# The fence itself: on a small tree with wrong includes and calls the check fails and names
# each file and line; on the same tree without them it passes.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/game" "$tree/src/platform" "$tree/src/frontend/tty" "$tree/src/foundation"

printf '%s\n' '// fine' '#include "foundation/console.h"' '#include <string>' >"$tree/src/game/fine.cpp"
printf '%s\n' '// A comment may name fopen( freely.' '#include "platform/machine.h"' >"$tree/src/foundation/fine.cpp"
if ! out=$("$here/check-layers.sh" "$tree" 2>&1); then
  echo "FAIL: a clean tree was refused:"
  echo "$out"
  exit 1
fi

printf '%s\n' '// wrong' '#include <thread>' '  #  include "frontend/tty/terminal.h"' '#include "frame/globals.h"' \
  'void F() { std::FILE* f = std::fopen("x", "r"); }' >"$tree/src/game/wrong.cpp"
printf '%s\n' '#include "game/game.h"' >"$tree/src/platform/wrong.cpp"
printf '%s\n' '' '#include "quiz/deck.h"' >"$tree/src/frontend/tty/wrong.cpp"
printf '%s\n' '#include "console/panels.h"' >"$tree/src/foundation/wrong.cpp"
out=$("$here/check-layers.sh" "$tree" 2>&1)
status=$?
failed=0
[ $status -eq 1 ] || { echo "FAIL: exit status $status, not 1"; failed=1; }
for expected in 'src/game/wrong.cpp:2: <thread>' 'src/game/wrong.cpp:3: "frontend/tty/terminal.h"' \
  'src/game/wrong.cpp:4: "frame/globals.h"' 'src/game/wrong.cpp:5: void F() { std::FILE' \
  'src/platform/wrong.cpp:1: "game/game.h"' 'src/frontend/tty/wrong.cpp:2: "quiz/deck.h"' \
  'src/foundation/wrong.cpp:1: "console/panels.h"'; do
  printf '%s\n' "$out" | grep -qF "$expected" || { echo "FAIL: not named: $expected"; failed=1; }
done
if printf '%s\n' "$out" | grep -q 'fine.cpp'; then
  echo "FAIL: a file that keeps to its layer was named"
  failed=1
fi
[ $failed -eq 0 ] || { echo "--- output ---"; echo "$out"; exit 1; }
echo "check-layers names every wrong include and call, and passes a clean tree"
