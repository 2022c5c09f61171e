#!/usr/bin/env bash
# Runs one command on an X server of the tests' own, as ./test.sh runs the suite: an
# Xvfb started for it and stopped after (or the server QUILLMERE_TEST_DISPLAY names),
# software GL, and the sanitizers' options of the sanitizer pass. A test executable run
# directly refuses any other display:
#   tools/on-test-display.sh build/asan/tests/test_app --gtest_filter='ApplicationProcessSoak.*'
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: tools/on-test-display.sh <command> [arguments...]" >&2; exit 2; }
source "$(dirname "$0")/setup.sh"

trap qm_stop_display EXIT
qm_start_display || exit 1
export LIBGL_ALWAYS_SOFTWARE=1
qm_sanitizer_options
"$@"
