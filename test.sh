#!/usr/bin/env bash
# Installs what is missing, builds (natively and the web page), runs every
# native test through CTest and then the web page's tests in headless
# Chromium.  Arguments go to ctest.
set -euo pipefail
SETUP_WEB=1
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
source "$ROOT_DIR/scripts/web-build.sh"
status=0
( cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" "$@" ) || status=$?
WEB_BUILD_DIR="$WEB_BUILD_DIR" BUILD_DIR="$BUILD_DIR" "$ROOT_DIR/scripts/web-test.sh" || status=$?
exit "$status"
