#!/usr/bin/env bash
# Installs what is missing, builds (natively and the web page), and runs
# every test through CTest.
set -euo pipefail
SETUP_WEB=1
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
source "$ROOT_DIR/scripts/web-build.sh"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
