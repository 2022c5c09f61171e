#!/usr/bin/env bash
# While another install holds the package lock for longer than any wait, the set-up
# check still ends, and says which part it could not run. As root only (exit 77, a
# skip, otherwise). Run as: setup_check_ends_while_locked.sh <checkout>
set -u
checkout=$1
[ "$(id -u)" -eq 0 ] || { echo "holding the package lock needs root"; exit 77; }
held=$(mktemp)
trap 'kill $holder 2>/dev/null; rm -f "$held"' EXIT

# Stands in for a long install: holds the lock until this check ends.
python3 -c 'import fcntl, sys, time
lock = open("/var/lib/dpkg/lock-frontend", "w"); fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True); time.sleep(600)' > "$held" &
holder=$!
for _ in $(seq 300); do
    [ -s "$held" ] && break
    sleep 0.1
done
[ -s "$held" ] || { echo "another install kept the package lock for 30 s: not checked"; exit 77; }

output=$(timeout 120 bash "$checkout/tests/checks/setup_without_root.sh" "$checkout" 2>&1)
status=$?
echo "$output"
[ $status -ne 124 ] || { echo "the set-up check did not end while the lock was held"; exit 1; }
echo "$output" | grep -q "skipped" || { echo "the set-up check did not say what it skipped"; exit 1; }
echo "the set-up check ends while the lock is held"
