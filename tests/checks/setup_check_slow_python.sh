#!/usr/bin/env bash
# A python3 that starts slowly, as on a loaded machine, holds the set-up check's locks all
# the same: the check waits for it, runs every wait on apt's locks and passes, and takes
# the slowness for no other install holding a lock. As root only (exit 77, a skip, otherwise).
# Run as: setup_check_slow_python.sh <checkout>
set -u
checkout=$1
[ "$(id -u)" -eq 0 ] || { echo "the set-up check's waits on apt's locks need root"; exit 77; }
python=$(command -v python3) || { echo "the set-up check's waits on apt's locks need python3"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Its first start takes twelve seconds; the others start at once.
mkdir "$work/bin"
cat > "$work/bin/python3" <<SLOW
#!/bin/sh
[ -e "$work/started" ] || { touch "$work/started"; sleep 12; }
exec "$python" "\$@"
SLOW
chmod +x "$work/bin/python3"

output=$(PATH="$work/bin:$PATH" timeout 240 bash "$checkout/tests/checks/setup_without_root.sh" "$checkout" 2>&1)
status=$?
echo "$output"
[ -e "$work/started" ] || { echo "the set-up check never started python3: nothing checked"; exit 1; }
[ $status -eq 0 ] || { echo "the set-up check ended with status $status, not as passed"; exit 1; }
! echo "$output" | grep -q "skipped" || { echo "the set-up check took a slow start for another install's lock"; exit 1; }
echo "a slow python3 start is no lock to the set-up check"
