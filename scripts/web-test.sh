#!/usr/bin/env bash
# Runs the web page's tests in headless Chromium (node's test runner), after
# scripts/setup.sh and scripts/web-build.sh.  puppeteer-core comes from the
# npm registry into the web build folder (no lock file is kept: nothing in
# the repository names where packages come from); it drives Debian's
# chromium and never downloads a browser.
set -euo pipefail
ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WEB_BUILD_DIR="${WEB_BUILD_DIR:-${LOOPLAB_WEB_BUILD_DIR:-$ROOT_DIR/build-web}}"
BUILD_DIR="${BUILD_DIR:-${LOOPLAB_BUILD_DIR:-$ROOT_DIR/build}}"
node_dir="$WEB_BUILD_DIR/test-node"
mkdir -p "$node_dir"
cp "$ROOT_DIR/platform/web/tests/package.json" "$node_dir/package.json"
# Its own cache, so that a machine without a usable home folder installs too.
( cd "$node_dir" && npm_config_cache="$node_dir/.npm-cache" \
    npm install --no-package-lock --no-audit --no-fund --loglevel=error >/dev/null )
NODE_PATH="$node_dir/node_modules" LOOPLAB_WEB_PAGE_DIR="$WEB_BUILD_DIR/page" LOOPLAB_BIN_DIR="$BUILD_DIR/bin" \
    node --test --test-concurrency="$(( $(nproc) < 4 ? $(nproc) : 4 ))" "$ROOT_DIR"/platform/web/tests/*.test.js
