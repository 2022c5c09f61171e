#!/usr/bin/env bash
# Every test executable starts with no key or button held, whatever an earlier client left
# down on the display: an xdotool chain killed in the middle of a shift-drag leaves Shift
# and button 1 held on the suite's server, which never resets.
# Run as: nothing_held_at_the_start.sh <checkout> <test executable>
set -u
checkout=$1
tests=$2
source "$checkout/tools/setup.sh"
held() { python3 "$checkout/tests/checks/x_state.py" held; }
fail() { echo "$*"; [ -z "${chain:-}" ] || kill -9 "$chain" 2>/dev/null; qm_stop_display; exit 1; }

unset QUILLMERE_TEST_DISPLAY
qm_start_display || fail "no server started"

xdotool keydown shift mousedown 1 mousemove 300 300 sleep 600 &
chain=$!
for _ in $(seq 100); do
    [ "$(held | wc -l)" -ge 2 ] && break
    sleep 0.1
done
{ kill -9 "$chain"; wait "$chain"; } 2>/dev/null
chain=""
left=$(held)
[ "$(echo "$left" | grep -c .)" -ge 2 ] || fail "the killed drag left nothing held to begin with: '$left'"

output=$("$tests" --gtest_filter='Harness.PumpUntilStopsAtTheCondition' 2>&1) \
    || fail "the test executable failed after the killed drag: $output"
[ -z "$(held)" ] || fail "still held after a test executable's start: $(held)"
echo "$output" | grep -q "Let go of" || fail "the test executable did not say what it let go of: $output"

qm_stop_display
echo "nothing is held when a test executable starts"
