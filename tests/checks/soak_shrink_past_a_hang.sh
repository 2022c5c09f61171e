#!/usr/bin/env bash
# tools/soak-shrink.py takes a candidate that hangs for one that does not fail the same
# way: it ends the candidate with what that started and goes on, with no traceback; and
# when the whole actions hang, it says so and fails.
# Run as: soak_shrink_past_a_hang.sh <checkout>
set -u
checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

# Stands in for test_app: playing "key b" shows the fault, and actions without "key a"
# hang, with a process of their own beside them, as the program a soak starts.
cat > "$work/fake_test_app" <<FAKE
#!/bin/sh
if ! grep -qx "key a" "\$QUILLMERE_SOAK_REPLAY"; then
    sleep 600 &
    echo \$! >> "$work/started"
    sleep 600
fi
grep -qx "key b" "\$QUILLMERE_SOAK_REPLAY" || exit 0
echo "ERROR: AddressSanitizer: heap-use-after-free on address 0x1"
exit 1
FAKE
chmod +x "$work/fake_test_app"

shrink() {
    QUILLMERE_SOAK_SHRINK_TIMEOUT=2 timeout 120 python3 "$checkout/tools/soak-shrink.py" "$work/fake_test_app" "$1" 2>&1
}

# The shortest actions that fail the same way keep "key a": without it they only hang.
printf '# small show, seed 1\nkey c\nkey a\nkey d\nkey b\n' > "$work/fail.actions"
output=$(shrink "$work/fail.actions")
status=$?
echo "$output"
[ $status -eq 0 ] || fail "the shrinking failed (status $status)"
! echo "$output" | grep -q Traceback || fail "the shrinking ended in a traceback"
[ "$(tail -n +2 "$work/fail.actions.short")" = "$(printf 'key a\nkey b')" ] \
    || fail "shrunk to: $(cat "$work/fail.actions.short")"
[ -s "$work/started" ] || fail "no candidate hung: nothing checked"
while read -r pid; do
    # Ended, or a zombie that nobody has waited for yet.
    state=$(ps -o stat= -p "$pid")
    [ -z "$state" ] || [ "${state:0:1}" = Z ] || { kill "$pid"; fail "a hung candidate's process was left running"; }
done < "$work/started"

# Actions that hang as they are: a message, not a traceback.
printf '# small show, seed 1\nkey b\n' > "$work/hang.actions"
output=$(shrink "$work/hang.actions")
status=$?
echo "$output"
[ $status -ne 0 ] && [ $status -ne 124 ] || fail "the shrinking of actions that hang did not fail at once (status $status)"
! echo "$output" | grep -q Traceback || fail "the shrinking of actions that hang ended in a traceback"
echo "$output" | grep -q "hang" || fail "the shrinking did not say that the actions hang"
echo "the shrinking goes on past a hang"
