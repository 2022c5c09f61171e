#!/usr/bin/env bash
# Installs what is missing, builds the Release application and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

if [ -z "${DISPLAY:-}" ]; then
    echo "Quillmere needs a display: no DISPLAY is set. Start it from a desktop session (or under Xvfb)." >&2
    exit 1
fi

qm_setup
qm_configure build/release
cmake --build build/release --target Quillmere
exec build/release/bin/Quillmere "$@"
