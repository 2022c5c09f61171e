#!/usr/bin/env bash
# The package state that the set-up checks run apt on (tests/checks/apt_of_its_own.sh)
# keeps apt off the machine's: laying it out fails when apt would not read its
# configuration, and a removal that gets as far as dpkg reaches only the stand-in dpkg,
# with the state's own admin folder, and changes no package database.
# Run as: apt_keeps_to_its_own.sh <checkout>
set -u
checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
source "$checkout/tests/checks/apt_of_its_own.sh"

# Where apt cannot read the configuration laid out, it warns and goes on with the
# machine's: the layout fails instead.
mkdir -p "$work/folder/apt.conf"
output=$(apt_of_its_own "$work/folder" 2>&1) && fail "laid out where its configuration is a folder: $output"
echo "where its configuration is a folder: $output"
# A folder named from the current one is still the one apt reads from another.
(cd "$work" && apt_of_its_own relative >/dev/null && cd / \
    && [ "$(LC_ALL=C apt-config shell status Dir::State::status 2>&1)" = "status='$work/relative/dpkg/status'" ]) \
    || fail "apt run from another folder does not read the state laid out in a relative one"

apt_of_its_own "$work/apt" || fail "the check's own package state was not laid out"
# Looked at here too: the removal below must never run on the machine's dpkg.
[ "$(LC_ALL=C apt-config shell dpkg Dir::Bin::dpkg 2>&1)" = "dpkg='$work/apt/bin/dpkg'" ] \
    || fail "apt would run the machine's dpkg: $(LC_ALL=C apt-config shell dpkg Dir::Bin::dpkg 2>&1)"

machine_status=$(sha256sum < /var/lib/dpkg/status)
own_status=$(sha256sum < "$work/apt/dpkg/status")
output=$(LC_ALL=C apt-get remove -y xdotool 2>&1)
status=$?
echo "$output"
[ $status -ne 0 ] || fail "the removal went through"
[ "$(sha256sum < "$work/apt/dpkg/status")" = "$own_status" ] || fail "the removal changed the check's own status file"
[ "$(sha256sum < /var/lib/dpkg/status)" = "$machine_status" ] || fail "the machine's status file changed during the removal"
grep -q "refuses" <<<"$output" || fail "the stand-in dpkg did not refuse the removal"
calls=$(cat "$work/apt/dpkg.calls")
echo "dpkg calls:"
echo "$calls"
# Not the questions apt asks at every start (--print-*, --assert-multi-arch): a change.
grep -q -e '--set-selections' -e '--remove' -e '--configure' <<<"$calls" \
    || fail "apt never asked dpkg to change anything: nothing checked"
grep -v -e "--admindir=$work/apt/dpkg" <<<"$calls" | grep -q . && fail "apt ran dpkg without the check's own admin folder"
echo "apt keeps to the check's own package state"
