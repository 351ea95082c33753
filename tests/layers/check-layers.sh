#!/bin/sh
# The layers' fence: names, file and line, every include or call that a layer's sources may
# not have, by the rules of forbidden.txt beside this script.  Exit 1 when there is one.
#   check-layers.sh SOURCE-ROOT [RULES]
set -u
root=${1:?usage: check-layers.sh SOURCE-ROOT [RULES]}
rules=${2:-$(dirname "$0")/forbidden.txt}
[ -r "$rules" ] || { echo "check-layers: cannot read $rules" >&2; exit 2; }
rules=$(cd "$(dirname "$rules")" && pwd)/$(basename "$rules")
cd "$root" || exit 2

sources=$(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | LC_ALL=C sort)
found=$(mktemp)
trap 'rm -f "$found"' EXIT

# A path regular expression as a prefix of grep's "file:line:" output.
as_prefix() {
  p=${1#^}
  p=${p%\$}
  printf '^(%s):' "$p"
}

while read -r kind where pattern except why; do
  case $kind in '' | '#'*) continue ;; esac
  files=$(printf '%s\n' "$sources" | grep -E "$where")
  [ -n "$files" ] || continue
  # Each hit as "file:line: text"; text is the included name for an include rule.
  case $kind in
    include)
      case $pattern in
        ^*) match="^[^:]+:[0-9]+: (${pattern#^})" ;;
        *) match="^[^:]+:[0-9]+: .*($pattern)" ;;
      esac
      # shellcheck disable=SC2086 # one word per file
      hits=$(grep -nHE '^[[:space:]]*#[[:space:]]*include' $files |
        sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"]?).*/\1:\2: \3/' |
        grep -E "$match")
      ;;
    call)
      # Code only: a hit that is gone once what follows // is dropped was in a comment.
      # shellcheck disable=SC2086
      hits=$(grep -nHE "$pattern" $files | while IFS= read -r hit; do
        text=${hit#*:*:}
        printf '%s\n' "$text" | sed 's://.*$::' | grep -qE "$pattern" &&
          printf '%s: %s\n' "${hit%"$text"}" "$(printf '%s' "$text" | sed 's/^[[:space:]]*//')" | sed 's/:: /: /'
      done)
      ;;
    *)
      echo "check-layers: $rules: unknown kind '$kind'" >&2
      exit 2
      ;;
  esac
  if [ -n "$hits" ] && [ "$except" != "-" ]; then
    hits=$(printf '%s\n' "$hits" | grep -vE "$(as_prefix "$except")")
  fi
  [ -n "$hits" ] && printf '%s\n' "$hits" | sed "s|\$|: $why|" >>"$found"
done <"$rules"

if [ -s "$found" ]; then
  cat "$found"
  echo "check-layers: $(wc -l <"$found") include(s) or call(s) cross a layer's fence" >&2
  exit 1
fi
echo "check-layers: $(printf '%s\n' "$sources" | wc -l) sources keep to their layers"
