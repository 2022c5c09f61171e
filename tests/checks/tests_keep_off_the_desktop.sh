#!/usr/bin/env bash
# A test executable run directly never clicks or types on the caller's desktop: a soak
# run with DISPLAY naming a live server (standing in for the desktop), or with no
# DISPLAY at all, refuses to start and touches nothing there. TESTING.md's ways of
# running a longer soak and of shrinking one start a display of their own, and so does
# the drag measure in bench/, whose program goes by a one-instance name of its own.
# Run as: tests_keep_off_the_desktop.sh <checkout> <test_app executable>
set -u
checkout=$1
test_app=$2
source "$checkout/tools/setup.sh"
work=$(mktemp -d)
fail() { echo "$*"; qm_stop_display; rm -rf "$work"; exit 1; }

unset QUILLMERE_TEST_DISPLAY
qm_start_display || fail "no server for the stand-in desktop"
desktop=$DISPLAY
unset QUILLMERE_TEST_DISPLAY
pointer=$(xdotool getmouselocation)
cd "$work" || fail "no work folder"

for display in "$desktop" ""; do
    output=$(env DISPLAY="$display" QUILLMERE_SOAK_EVENTS=40 QUILLMERE_SOAK_SEED=1 \
             timeout 300 "$test_app" --gtest_filter='ApplicationProcessSoak.*' 2>&1)
    status=$?
    [ $status -ne 0 ] && echo "$output" | grep -q QUILLMERE_TEST_DISPLAY \
        || fail "a direct soak with DISPLAY=$display did not refuse (status $status): $output"
done
[ "$(DISPLAY=$desktop xdotool getmouselocation)" = "$pointer" ] || fail "the pointer on the desktop moved"
[ -z "$(DISPLAY=$desktop xdotool search --name Quillmere 2>/dev/null)" ] || fail "the program opened on the desktop"

# TESTING.md's commands: the wrapper gives the tests a display of their own.
seen=$(DISPLAY=$desktop "$checkout/tools/on-test-display.sh" sh -c 'echo "$DISPLAY $QUILLMERE_TEST_DISPLAY"; xdotool getdisplaygeometry') \
    || fail "tools/on-test-display.sh failed: $seen"
read -r shown named <<<"$seen"
[ "$shown" = "$named" ] && [ "$shown" != "$desktop" ] || fail "the wrapper ran its command on $seen (the desktop is $desktop)"
DISPLAY=$desktop "$checkout/tools/on-test-display.sh" "$test_app" --gtest_filter='SoakTally.*' >/dev/null \
    || fail "a test run through tools/on-test-display.sh failed"

# The shrinking plays its candidates back on a display of its own too.
cat > "$work/fake_test_app" <<FAKE
#!/bin/sh
echo "\$DISPLAY \$QUILLMERE_TEST_DISPLAY" >> "$work/displays"
echo "ERROR: AddressSanitizer: heap-use-after-free on address 0x1"
exit 1
FAKE
chmod +x "$work/fake_test_app"
printf '# small show, seed 1\nkey a\nkey b\n' > "$work/fail.actions"
DISPLAY=$desktop python3 "$checkout/tools/soak-shrink.py" "$work/fake_test_app" "$work/fail.actions" >/dev/null \
    || fail "tools/soak-shrink.py failed"
while read -r shown named; do
    [ "$shown" = "$named" ] && [ "$shown" != "$desktop" ] || fail "soak-shrink.py played back on DISPLAY=$shown"
done < "$work/displays"

# The drag measure: a stand-in for the build's show writer notes where it runs, and by
# which name the program would go, then stops the measure.
mkdir -p "$work/build/bench"
cat > "$work/build/bench/quillmere_bench" <<FAKE
#!/bin/sh
echo "\$DISPLAY \$QUILLMERE_TEST_DISPLAY \$QUILLMERE_INSTANCE" > "$work/measured"
exit 1
FAKE
chmod +x "$work/build/bench/quillmere_bench"
DISPLAY=$desktop QUILLMERE_INSTANCE="" timeout 120 python3 "$checkout/bench/measure_program_drag.py" "$work/build" 1 >/dev/null 2>&1
read -r shown named instance < "$work/measured" || fail "the drag measure did not get as far as writing its show"
[ "$shown" = "$named" ] && [ "$shown" != "$desktop" ] || fail "the drag measure ran on DISPLAY=$shown (the desktop is $desktop)"
[ -n "$instance" ] && [ "$instance" != "tests-$(id -u)-${shown#:}" ] \
    || fail "the drag measure's program goes by the name '$instance', not one of its own"

qm_stop_display
rm -rf "$work"
echo "the tests keep off the desktop"
