#!/usr/bin/env bash
# The window's input decoding (korva_window_input_test) on a 1600 x 1000 Xvfb screen.
#
#   tests/frontend/window-input-test.sh KORVA_WINDOW_INPUT_TEST
set -euo pipefail
if ! command -v Xvfb > /dev/null; then
  echo "window input test skipped: Xvfb is not installed (scripts/setup.sh installs it)"
  exit 77
fi
unset WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy
exec "$(dirname "$0")/with-xvfb.sh" 1600x1000x24 "$1"
