#!/usr/bin/env bash
# Installs the Debian packages the build needs, once: `setup.sh game` what playing needs
# (compiler, CMake, SDL2, libpng, libchafa, the fonts), `setup.sh web` that and what the web
# page's build needs (Emscripten and the acorn module of its optimizer), `setup.sh test` (the
# default) all of it and the tools of the tests, fuzz targets, benchmarks and packaging.
# Safe to run again: packages already present are not reinstalled.
set -euo pipefail

game_packages=(
  build-essential cmake pkg-config
  libpng-dev libsdl2-dev libchafa-dev
  xfonts-shinonome unifont
)
web_packages=(emscripten node-acorn)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-apps tmux strace
  xterm mlterm kitty xdotool  # the terminal test in real terminals
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian file
  # The web page (make web) and its browser test: Emscripten, the node modules' tools,
  # and the browsers the tests drive.
  "${web_packages[@]}" chromium firefox-esr
)
# node and npm: Debian's packages unless a node of another source (with its own npm) is there.
command -v node > /dev/null || test_packages+=(nodejs)
command -v npm > /dev/null || test_packages+=(npm)

case "${1:-test}" in
  game) packages=("${game_packages[@]}") ;;
  web) packages=("${game_packages[@]}" "${web_packages[@]}") ;;
  test) packages=("${game_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [game|web|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  # The browser test's node modules (tests/web/package-lock.json), once.
  if [ "${1:-test}" = test ]; then "$(dirname "$0")/setup-web-tests.sh"; fi
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
if [ "${1:-test}" = test ]; then "$(dirname "$0")/setup-web-tests.sh"; fi
