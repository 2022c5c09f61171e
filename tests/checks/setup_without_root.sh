#!/usr/bin/env bash
# Setting up as a user whose sudo would ask for a password stops at once with a message
# that says what to do, never at a prompt; run as root, an install waits for another
# that holds the package lock, and an update for another that holds the package lists'
# lock. Run as: setup_without_root.sh <checkout>
set -u
checkout=$1
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT

# A user's machine that lacks a package, with a sudo that wants a password.
cat > "$fakes/id" <<'FAKE'
#!/bin/sh
echo 1000
FAKE
cat > "$fakes/dpkg-query" <<'FAKE'
#!/bin/sh
[ "$3" = xdotool ] && exit 1
echo "install ok installed"
FAKE
cat > "$fakes/sudo" <<FAKE
#!/bin/sh
echo "\$*" >> "$fakes/sudo.calls"
[ "\$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
echo "[sudo] password for user:" >&2
read -r answer
FAKE
chmod +x "$fakes"/*

output=$(cd "$checkout" && PATH="$fakes:$PATH" bash -c 'source tools/setup.sh && qm_install_packages' 2>&1 </dev/null)
status=$?
echo "$output"
[ $status -ne 0 ] || { echo "the setup went on without the packages"; exit 1; }
echo "$output" | grep -q "sudo -v" || { echo "no message saying what to do"; exit 1; }
! grep -qv "^-n" "$fakes/sudo.calls" || { echo "sudo was called without -n: $(cat "$fakes/sudo.calls")"; exit 1; }

# hold_for_three_seconds <lock file>: takes the lock as apt does and lets it go three
# seconds later; prints "held", or "busy" when another process holds it already.
hold_for_three_seconds() {
    python3 -c 'import fcntl, sys, time
lock = open(sys.argv[1], "w")
try:
    fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    print("busy", flush=True); sys.exit()
print("held", flush=True); time.sleep(3)' "$1" > "$fakes/held" &
    holder=$!
    for _ in $(seq 100); do
        [ -s "$fakes/held" ] && break
        sleep 0.1
    done
    [ "$(cat "$fakes/held")" = held ]
}

# apt_get <arguments...>: qm_apt_get under the shell options that test.sh and run.sh set.
apt_get() {
    bash -c 'set -euo pipefail; cd "$0"; source tools/setup.sh; qm_apt_get "$@"' "$checkout" "$@"
}

if [ "$(id -u)" -eq 0 ] && command -v python3 >/dev/null; then
    # Another install holds the package lock for three seconds: this one waits, then goes on.
    if ! hold_for_three_seconds /var/lib/dpkg/lock-frontend; then
        echo "skipped the wait for the package lock: another install holds it"
    else
        apt_get install -y -qq --no-install-recommends xdotool \
            || { echo "an install gave up while another held the lock"; kill $holder; exit 1; }
        wait $holder
    fi

    # Another update holds the package lists' lock, which the package lock's time-out does
    # not cover: this update waits too. On lists of its own without sources, so that
    # nothing is fetched and the machine's lists stay as they are.
    lists=$fakes/lists
    mkdir -p "$lists/partial" "$fakes/sources"
    hold_for_three_seconds "$lists/lock" || { echo "the lists' lock could not be taken"; exit 1; }
    apt_get -o Dir::State::Lists="$lists" -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$fakes/sources" update \
        || { echo "an update gave up while another held the package lists' lock"; kill $holder; exit 1; }
    wait $holder
fi
echo "the set-up checks passed"
