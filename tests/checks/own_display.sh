#!/usr/bin/env bash
# The suite's own X server: started whatever DISPLAY the caller has (none, one that does
# not exist, a real one), answering, and gone again after; an existing one only when
# QUILLMERE_TEST_DISPLAY names it. Run as: own_display.sh <checkout>
set -u
source "$1/tools/setup.sh"
current=$DISPLAY
fail() { echo "$*"; qm_stop_display; exit 1; }

for inherited in "" ":4321" "$current"; do
    unset QUILLMERE_TEST_DISPLAY
    DISPLAY=$inherited
    qm_start_display || fail "no server started with DISPLAY=$inherited"
    [ "$DISPLAY" != "$inherited" ] || fail "the inherited DISPLAY=$inherited was used"
    xdotool getdisplaygeometry >/dev/null || fail "the server on $DISPLAY does not answer"
    # A client that comes as the last one leaves is let in: a server that resets then
    # turns some away (about one in ten).
    turned_away=$(python3 "$(dirname "$0")/x_state.py" reconnect 200)
    [ "$turned_away" = 0 ] || fail "the server on $DISPLAY turned away $turned_away of 200 clients that came as the last one left"
    server=$QM_XVFB_PID
    qm_stop_display
    ! kill -0 "$server" 2>/dev/null || fail "the server on $DISPLAY is still running after the stop"
done

QUILLMERE_TEST_DISPLAY=$current qm_start_display || fail "QUILLMERE_TEST_DISPLAY=$current was refused"
[ "$DISPLAY" = "$current" ] && [ -z "$QM_XVFB_PID" ] || fail "QUILLMERE_TEST_DISPLAY was not used as it is"
! QUILLMERE_TEST_DISPLAY=:4321 qm_start_display 2>/dev/null || fail "a QUILLMERE_TEST_DISPLAY that does not answer was taken"
# Without xdotool, which the tests drive the display with, that is what the failure names.
tools=$(mktemp -d)
for tool in Xvfb mktemp head rm seq sleep; do
    ln -s "$(command -v "$tool")" "$tools/"
done
unset QUILLMERE_TEST_DISPLAY
output=$(PATH=$tools; qm_start_display 2>&1; qm_stop_display)
rm -rf "$tools"
echo "$output" | grep -q "xdotool" || fail "a missing xdotool was reported as: $output"
echo "the suite's display checks passed"
