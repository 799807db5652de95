#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: install the missing Debian packages,
# configure and build.  Sourced, so that the caller keeps $BUILD_DIR.
# SETUP_QUIET=1 (set by run.sh) says one line instead of the build's output,
# and shows that output only when the set-up fails.
set -euo pipefail
ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ -n "${LOOPLAB_SANITIZE:-}" ]]; then
    # A separate tree, so that switching never rebuilds the ordinary one.
    BUILD_DIR="${LOOPLAB_BUILD_DIR:-$ROOT_DIR/build-sanitize}"
    SANITIZE=ON
else
    BUILD_DIR="${LOOPLAB_BUILD_DIR:-$ROOT_DIR/build}"
    SANITIZE=OFF
fi

# Runs a command; in the quiet mode its output goes to a log that is shown
# only when the command fails.
setup_step() {
    if [[ -z "${SETUP_QUIET:-}" ]]; then
        "$@"
        return
    fi
    local log status=0
    log="$(mktemp "${TMPDIR:-/tmp}/looplab-setup.XXXXXX")"
    "$@" >"$log" 2>&1 || status=$?
    if ((status != 0)); then
        cat "$log" >&2
        echo "looplab: the set-up failed (status $status)" >&2
    fi
    rm -f "$log"
    return "$status"
}

# The packages of a list that are not installed yet.  With tools=1 a name
# whose command is already on PATH counts as present too.
missing_from() {
    local list="$1" tools="${2:-0}" p
    local -a wanted
    mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$list")
    for p in "${wanted[@]}"; do
        if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            continue
        fi
        if ((tools)) && command -v "$p" >/dev/null 2>&1; then
            continue
        fi
        echo "$p"
    done
}

mapfile -t missing < <(missing_from "$ROOT_DIR/packages.txt")
# The web page's packages only where it is built: ./run.sh web and ./test.sh.
if [[ -n "${SETUP_WEB:-}" ]]; then
    mapfile -t -O "${#missing[@]}" missing < <(missing_from "$ROOT_DIR/packages-web.txt" 1)
fi
if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
        echo "looplab: installing ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        setup_step apt-get update
        setup_step apt-get install -y --no-install-recommends "${missing[@]}"
    else
        echo "looplab: missing Debian packages; install them with:" >&2
        echo "sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
fi

[[ -n "${SETUP_QUIET:-}" ]] && echo "looplab: building ..." >&2
setup_step cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${LOOPLAB_BUILD_TYPE:-RelWithDebInfo}" \
    -DLOOPLAB_SANITIZE="$SANITIZE" >/dev/null
setup_step cmake --build "$BUILD_DIR" -j "$(nproc)"
