# Sourced by the window tests before they start their X server:
#   require_x_tools "window test" "$xpoke"
# Skips the test (status 77) when Xvfb, xwd or xpoke is missing; in CI it must run, so
# there a missing tool fails it.
require_x_tools() {
  local what=$1 xpoke=$2 tool
  for tool in Xvfb xwd; do
    if ! command -v "$tool" > /dev/null; then
      echo "$what skipped: $tool is missing (scripts/setup.sh installs it)"
      [ "${CI:-}" = true ] && exit 1
      exit 77
    fi
  done
  if [ ! -x "$xpoke" ]; then
    echo "$what skipped: xpoke was not built (no X11 development files)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
}
