#!/usr/bin/env bash
# Installs what is missing, builds the Release application with its texture-share tool
# and starts it; with --demo, starts it on the sample show in build/demo/home instead.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

demo=0
if [ "${1:-}" = "--demo" ]; then
    demo=1
    shift
    if [ $# -gt 0 ]; then
        echo "usage: ./run.sh [--demo | arguments for Quillmere]" >&2
        exit 2
    fi
fi

if [ -z "${DISPLAY:-}" ]; then
    echo "Quillmere needs a display: no DISPLAY is set. Start it from a desktop session (or under Xvfb)." >&2
    exit 1
fi

qm_setup
qm_configure build/release
cmake --build build/release --target Quillmere quillmere-share
if [ "$demo" -eq 1 ]; then
    exec tools/demo/start.sh build/release/bin build/demo/home
fi
exec build/release/bin/Quillmere "$@"
