#!/usr/bin/env bash
# `cmake --install` into a staging directory (DESTDIR): exactly the expected files, a desktop
# entry and metainfo that validate, icons of their sizes; the staged game played from a home
# directory by a user who may not write into its quiz's directory; then the uninstall target
# removes every file again, and every directory the install made, but none that was there.
#
#   tests/package/install-test.sh BUILD_DIR PREFIX VERSION
set -euo pipefail
build=$1
prefix=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
root=$work/root
manifest=$work/install_manifest.txt

# Directories that are there before: the uninstall must leave them.
mkdir -p "$root$prefix/share/applications" "$root$prefix/share/man"
before=$(cd "$root" && find . -mindepth 1 | LC_ALL=C sort)
DESTDIR=$root cmake --install "$build" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
cp "$build/install_manifest.txt" "$manifest"
cp "$build/install_created_directories.txt" "$work/created.txt"
# Installed again over itself: the directories the first install made are still its own.
DESTDIR=$root cmake --install "$build" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
cmp -s "$build/install_created_directories.txt" "$work/created.txt" || fail "a second install forgot the directories the first made"
(cd "$root$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) > "$work/files.txt"
diff -u "$here/installed-files.txt" "$work/files.txt" || fail "the installed files differ from tests/package/installed-files.txt"
[ "$(LC_ALL=C sort "$manifest" | sed "s|^$prefix/||")" = "$(cat "$work/files.txt")" ] ||
  fail "install_manifest.txt does not list the installed files"
[ "$(readlink "$root$prefix/share/man/man6/korva-tty.6.gz")" = korva.6.gz ] || fail "korva-tty.6.gz is no link to korva.6.gz"

share=$root$prefix/share
desktop-file-validate "$share/applications/io.github.korva.Korva.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/io.github.korva.Korva.metainfo.xml" || fail "appstreamcli validate"
for size in 16 22 24 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x${size}/apps/io.github.korva.Korva.png" | grep -q "PNG image data, $size x $size," ||
    fail "the ${size}x${size} icon is not a PNG of that size"
done
grep -q "<svg" "$share/icons/hicolor/scalable/apps/io.github.korva.Korva.svg" || fail "the scalable icon is no SVG"
for page in man6/korva.6.gz man6/korva-sim.6.gz man1/kvq.1.gz; do
  zcat "$share/man/$page" | grep -qF -- '\-\-version' || fail "$page does not describe --version"
done

# The player: root would write into any directory, so the game is played by nobody when
# the test runs as root; otherwise the quiz's directory is made read-only.
home=$work/home
mkdir -p "$home"
run=(env -i PATH="$root$prefix/bin:/usr/bin:/bin" LANG=C.UTF-8 HOME="$home" XDG_DATA_DIRS="$share")
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$home"
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
else
  chmod a-w "$share/korva"
fi
"${run[@]}" "$here/play-installed.sh" "$version" || fail "playing the staged game"
[ "$(ls -A "$share/korva")" = QDATA.KVQ ] || fail "files were written beside the installed quiz: $(ls -A "$share/korva")"
chmod u+w "$share/korva"

DESTDIR=$root cmake -DKORVA_MANIFEST="$manifest" -DKORVA_CREATED_DIRECTORIES="$work/created.txt" \
  -P "$here/../../cmake/uninstall.cmake" > "$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "uninstalling"; }
left=$(find "$root" \( -type f -o -type l \))
[ -z "$left" ] || fail "files left after uninstalling: $left"
after=$(cd "$root" && find . -mindepth 1 | LC_ALL=C sort)
[ "$after" = "$before" ] || fail "after uninstalling, not the directories that were there before: $(diff <(echo "$before") <(echo "$after"))"
echo "ok: $(wc -l < "$work/files.txt") files installed, validated, played, uninstalled"
