#!/usr/bin/env bash
# Builds the web page with Debian's emscripten into $WEB_BUILD_DIR
# (build-web/, or LOOPLAB_WEB_BUILD_DIR).  Sourced by run.sh web and test.sh
# after scripts/setup.sh (SETUP_WEB=1), whose native build prepares the
# page's fonts; nothing is downloaded.
set -euo pipefail
ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WEB_BUILD_DIR="${LOOPLAB_WEB_BUILD_DIR:-$ROOT_DIR/build-web}"

web_build() (
    # The toolchain's own files would otherwise come out with mode 000, and
    # em++ finds Debian's acorn only through NODE_PATH.
    umask 022
    export NODE_PATH=/usr/share/nodejs
    # Optimized for size: the page loads the module at every visit, and the
    # size keeps the compile short; the programs' numbers are the same.
    emcmake cmake -S "$ROOT_DIR" -B "$WEB_BUILD_DIR" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DLOOPLAB_NATIVE_BUILD_DIR="$BUILD_DIR" >/dev/null
    cmake --build "$WEB_BUILD_DIR" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))"
)
[[ -n "${SETUP_QUIET:-}" ]] && echo "looplab: building the web page ..." >&2
setup_step web_build
