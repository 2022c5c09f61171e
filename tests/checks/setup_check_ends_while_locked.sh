#!/usr/bin/env bash
# While another install holds the package lock for longer than any wait, the set-up
# check still ends, passes the rest, says which part it could not run and counts as
# skipped, not passed; and no process of it ever holds one of the machine's own package
# locks. The lock held is that of a package state of this check's own, which the set-up
# check is pointed at. As root only (exit 77, a skip, otherwise). Run as: setup_check_ends_while_locked.sh <checkout>
set -u
checkout=$1
[ "$(id -u)" -eq 0 ] || { echo "looking at who holds the package locks needs root"; exit 77; }
work=$(mktemp -d)
holder="" watch=""
trap 'kill $holder $watch 2>/dev/null; rm -rf "$work"' EXIT
source "$checkout/tests/checks/apt_of_its_own.sh"
apt_of_its_own "$work/apt" || exit 1

# Every process started from here carries this mark, by which the watch knows them.
export QM_SETUP_CHECK_MARK="$$-$RANDOM"

# Stands in for a long install: holds the lock until this check ends.
python3 -c 'import fcntl, sys, time
lock = open(sys.argv[1], "w"); fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True); time.sleep(600)' "$apt_package_lock" > "$work/held" &
holder=$!
for _ in $(seq 300); do
    [ -s "$work/held" ] && break
    sleep 0.1
done
[ -s "$work/held" ] || { echo "the check's own package lock could not be taken in 30 s: not checked"; exit 77; }

# Names each lock file that a marked process holds, once per holder, asking with F_GETLK,
# which takes no lock. The check's own lock is watched too: until its holder above is
# seen, the watch is not looking yet.
python3 - "$QM_SETUP_CHECK_MARK" "$apt_package_lock" /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock \
        /var/lib/apt/lists/lock /var/cache/apt/archives/lock > "$work/holders" <<'WATCH' &
import fcntl, os, struct, sys, time
mark, paths = ("QM_SETUP_CHECK_MARK=" + sys.argv[1]).encode(), sys.argv[2:]
seen = set()
while True:
    for path in paths:
        try:
            fd = os.open(path, os.O_RDONLY)
        except OSError:
            continue
        try:
            asked = struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
            kind, _, _, _, pid = struct.unpack("hhqqi4x", fcntl.fcntl(fd, fcntl.F_GETLK, asked))
        finally:
            os.close(fd)
        if kind == fcntl.F_UNLCK or pid <= 0 or (path, pid) in seen:
            continue
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                marked = mark in f.read().split(b"\0")
            with open("/proc/%d/comm" % pid) as f:
                name = f.read().strip()
        except OSError:
            continue
        if marked:
            seen.add((path, pid))
            print(path, pid, name, flush=True)
    time.sleep(0.02)
WATCH
watch=$!
for _ in $(seq 300); do
    [ -s "$work/holders" ] && break
    sleep 0.1
done
own=$(awk -v own="$apt_package_lock" '$1 == own' "$work/holders")
[ -n "$own" ] || { echo "the watch on the package locks did not see even this check's own holder"; exit 1; }

output=$(timeout 120 bash "$checkout/tests/checks/setup_without_root.sh" "$checkout" "$work/apt" 2>&1)
status=$?
kill $watch
wait $watch 2>/dev/null
echo "$output"
machine=$(awk -v own="$apt_package_lock" '$1 != own' "$work/holders")
[ -z "$machine" ] || { echo "processes of the set-up check held the machine's package locks:"; echo "$machine"; exit 1; }
[ $status -ne 124 ] || { echo "the set-up check did not end while the lock was held"; exit 1; }
# What it could not run, it reports as skipped (77), not as passed.
[ $status -eq 77 ] || { echo "the set-up check ended with status $status, not as skipped"; exit 1; }
echo "$output" | grep -q "the rest of the set-up checks passed" || { echo "the set-up check did not pass the rest"; exit 1; }
echo "$output" | grep -q "the wait for the package lock: another install holds it" \
    || { echo "the set-up check did not say what it skipped"; exit 1; }
echo "the set-up check ends while the lock is held, and leaves the machine's package locks alone"
