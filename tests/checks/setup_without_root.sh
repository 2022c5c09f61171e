#!/usr/bin/env bash
# Setting up as a user whose sudo would ask for a password stops at once with a message
# that says what to do, never at a prompt; run as root, an install waits for another
# that holds the package lock, and an update for another that holds the package lists'
# lock, but neither past the deadline of its wait. apt runs on a package state of this
# check's own (tests/checks/apt_of_its_own.sh), or on the one laid out in the folder a
# caller names, never on the machine's. Without root (or python3, which holds the locks)
# the waits are skipped, and so is the check (exit 77); so is a wait whose lock another
# process holds already, and the check then counts as skipped too, the rest having passed.
# Run as: setup_without_root.sh <checkout> [apt folder]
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

# hold <lock file> <seconds>: takes the lock as apt does and lets it go that many seconds
# later; fails when another process holds it already. Waits for python3's answer however
# slowly it starts on a loaded machine (a slow start is no lock), and ends the check when
# it gives none.
hold() {
    : > "$fakes/held"
    python3 -c 'import fcntl, sys, time
lock = open(sys.argv[1], "w")
try:
    fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    print("busy", flush=True); sys.exit()
print("held", flush=True); time.sleep(float(sys.argv[2]))' "$1" "$2" > "$fakes/held" &
    holder=$!
    for _ in $(seq 1200); do
        [ -s "$fakes/held" ] || ! kill -0 $holder 2>/dev/null && break
        sleep 0.1
    done
    case "$(cat "$fakes/held")" in
        held) return 0 ;;
        busy) return 1 ;;
    esac
    kill $holder 2>/dev/null
    echo "python3 did not say within two minutes whether it holds $1: not checked"
    exit 1
}
skipped=()

# apt_get <arguments...>: qm_apt_get under the shell options that test.sh and run.sh set.
apt_get() {
    bash -c 'set -euo pipefail; cd "$0"; source tools/setup.sh; qm_apt_get "$@"' "$checkout" "$@"
}

if [ "$(id -u)" -eq 0 ] && command -v python3 >/dev/null; then
    source "$checkout/tests/checks/apt_of_its_own.sh"
    apt_of_its_own "${2:-$fakes/apt}" || exit 1

    # Another install holds the package lock for three seconds: this one waits, then goes on.
    if ! hold "$apt_package_lock" 3; then
        skipped+=("the wait for the package lock: another install holds it")
    else
        QUILLMERE_APT_WAIT=60 apt_get install -y -qq --no-install-recommends xdotool \
            || { echo "an install gave up while another held the lock"; kill $holder; exit 1; }
        wait $holder
    fi

    # Another update holds the package lists' lock, which the package lock's time-out does
    # not cover: this update waits too.
    hold "$apt_lists_lock" 3 || { echo "the lists' lock could not be taken"; exit 1; }
    QUILLMERE_APT_WAIT=60 apt_get update \
        || { echo "an update gave up while another held the package lists' lock"; kill $holder; exit 1; }
    wait $holder

    # A lock held for good: the wait gives up at its deadline, shortened here, while the lock
    # is still held, whether apt waits on it itself or fails at once and is tried again.
    while IFS='|' read -r -u 3 lock what arguments; do
        if ! hold "$lock" 30; then
            skipped+=("the deadline on the $what: another holds it")
            continue
        fi
        # shellcheck disable=SC2086 # the arguments are words
        if QUILLMERE_APT_WAIT=3 apt_get $arguments; then
            echo "apt went on although another held the $what"; kill $holder 2>/dev/null; exit 1
        fi
        kill -0 $holder 2>/dev/null || { echo "the wait on the $what went on past its deadline"; exit 1; }
        kill $holder
        wait $holder
    done 3<<CASES
$apt_package_lock|package lock|install -y -qq --no-install-recommends xdotool
$apt_lists_lock|package lists' lock|update
CASES
else
    skipped+=("the waits on apt's locks, which need root and python3")
fi
if [ ${#skipped[@]} -gt 0 ]; then
    echo "the rest of the set-up checks passed; skipped:"
    printf '  %s\n' "${skipped[@]}"
    exit 77
fi
echo "the set-up checks passed"
