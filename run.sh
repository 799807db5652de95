#!/usr/bin/env bash
# Installs what is missing, builds, and starts one program (osc_main by
# default); "web" builds the web page and serves it.
set -euo pipefail
PROGRAM="${1:-osc_main}"
case "$PROGRAM" in
    osc_main|osc_f1|trans_tx|trans_gr|step_tf|afc_m|afc_a|web) ;;
    *) echo "usage: ./run.sh [osc_main|osc_f1|trans_tx|trans_gr|step_tf|afc_m|afc_a|web]" >&2; exit 1 ;;
esac
# The program starts on a clean terminal: one line for the build, whose
# output shows only when it fails.
SETUP_QUIET=1
if [[ "$PROGRAM" == web ]]; then
    SETUP_WEB=1
    source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh" >&2
    source "$ROOT_DIR/scripts/web-build.sh" >&2
    exec python3 "$ROOT_DIR/scripts/web-serve.py" "$WEB_BUILD_DIR/page" "${LOOPLAB_WEB_PORT:-8080}"
fi
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh" >&2
if [[ ! -x "$BUILD_DIR/bin/$PROGRAM" ]]; then
    echo "looplab: $PROGRAM is not built yet" >&2
    exit 1
fi
exec "$BUILD_DIR/bin/$PROGRAM"
