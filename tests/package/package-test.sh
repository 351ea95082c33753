#!/usr/bin/env bash
# The Debian package: lintian finds no error; installed with dpkg, it is played by a user
# made for the test, from the home directory and without arguments (play-installed.sh);
# purged, it leaves none of its files behind.  The user is removed again.
#
#   tests/package/package-test.sh PACKAGE.deb
#
# Needs root and a machine where installing a package is allowed (CI).  A korva package
# already installed is left alone: the test stops instead.
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" = 0 ] || fail "the package test needs root: it installs the package and makes a user"
for tool in dpkg lintian useradd userdel runuser; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup.sh test installs it)"
done
if dpkg-query -W -f='${Status}' korva 2>/dev/null | grep -q "ok installed"; then
  fail "a korva package is installed already; remove it first"
fi

echo "--- lintian"
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the dependencies do not name SDL2"
version=$(dpkg-deb -f "$deb" Version)

user=korvatest$$
work=$(mktemp -d)
cleanup() {
  if dpkg-query -W -f='${Status}' korva 2>/dev/null | grep -q "ok installed"; then dpkg --purge korva > /dev/null || true; fi
  if id "$user" > /dev/null 2>&1; then userdel -r "$user" > /dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "--- dpkg -i"
dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
dpkg -L korva > "$work/files"
[ -x /usr/games/korva ] && [ -x /usr/games/korva-tty ] && [ -x /usr/games/korva-sim ] && [ -x /usr/games/kvq ] ||
  fail "the programs are not where the package should put them"
[ -f /usr/share/korva/QDATA.KVQ ] || fail "no /usr/share/korva/QDATA.KVQ"

echo "--- played by $user"
useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
install -m 755 "$here/play-installed.sh" "$home/play-installed.sh"
runuser -u "$user" -- env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin LANG=C.UTF-8 USER="$user" \
  "$home/play-installed.sh" "$version" || fail "playing the installed game"
[ "$(ls -A /usr/share/korva)" = QDATA.KVQ ] || fail "files were written beside the installed quiz: $(ls -A /usr/share/korva)"

echo "--- dpkg --purge"
dpkg --purge korva > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
left=()
while IFS= read -r path; do
  # Directories the package shares with others (/usr/games, /usr/share/man/man6, ...) stay.
  if [ -L "$path" ] || { [ -e "$path" ] && { [ ! -d "$path" ] || [[ "$path" == *korva* ]]; }; }; then
    left+=("$path")
  fi
done < "$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after purging: ${left[*]}"
[ ! -e /usr/share/korva ] || fail "/usr/share/korva is still there"
echo "ok: the package installs, plays for a new user and purges cleanly"
