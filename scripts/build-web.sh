#!/usr/bin/env bash
# Builds the web page with Emscripten (docs/web.md) in WEB_BUILD (the page in WEB_BUILD/web),
# from the fonts and the bundled quiz of the native build NATIVE_BUILD.
#
#   scripts/build-web.sh NATIVE_BUILD WEB_BUILD [ON|OFF: warnings are errors]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath "$1")
web=$(realpath -m "$2")
werror=${3:-OFF}
# Emscripten's JavaScript optimizer needs Debian's acorn module, which the packaged node
# does not find by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
emcmake cmake -S "$top/src/frontend/web" -B "$web" -DKORVA_NATIVE_BUILD="$native" \
  -DKORVA_WERROR="$werror" > "$web.configure.log" 2>&1 || { cat "$web.configure.log"; exit 1; }
cmake --build "$web" -j"${JOBS:-4}"
