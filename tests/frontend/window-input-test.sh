#!/usr/bin/env bash
# The window's input decoding (korva_window_input_test) on a 1600 x 1000 Xvfb screen.
#
#   tests/frontend/window-input-test.sh KORVA_WINDOW_INPUT_TEST
set -euo pipefail
if ! command -v xvfb-run > /dev/null; then
  echo "window input test skipped: xvfb-run is not installed (scripts/setup.sh installs it)"
  exit 77
fi
unset WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$1"
