#!/usr/bin/env bash
# Installs the browser tests' node modules (tests/web/package-lock.json) once.  No browser
# is downloaded: the tests drive the system's Chromium.
set -euo pipefail
cd "$(dirname "$0")/../tests/web"
[ -d node_modules/puppeteer-core ] && exit 0
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund
