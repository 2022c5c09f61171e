# Sourced by the set-up checks, so that what they run never updates, installs into or
# locks the package manager of the machine they run on.
#
# apt_of_its_own <folder>: lays out (or takes up again) a package state of the check's
# own in the folder: its package lists without sources, its caches, its log and its dpkg
# status, in which xdotool is installed; and points apt at it through APT_CONFIG. apt
# reads that file before its configuration folder, which is then the check's own too, so
# the machine's hooks (an update's refresh of other caches, say) stay out as well.
# Sets apt_package_lock and apt_lists_lock to the lock files that apt then takes.
apt_of_its_own() {
    local root=$1
    mkdir -p "$root/state/lists/partial" "$root/cache/archives/partial" "$root/log" "$root/dpkg/updates" \
             "$root/etc/apt.conf.d" "$root/etc/sources.list.d" "$root/etc/preferences.d"
    : > "$root/etc/sources.list"
    [ -f "$root/dpkg/status" ] || cat > "$root/dpkg/status" <<STATUS
Package: xdotool
Status: install ok installed
Priority: optional
Section: x11
Maintainer: Nobody <nobody@localhost>
Architecture: $(dpkg --print-architecture)
Version: 1.0
Description: stands in for the installed package

STATUS
    cat > "$root/apt.conf" <<CONF
Dir::State "$root/state";
Dir::State::status "$root/dpkg/status";
Dir::Cache "$root/cache";
Dir::Etc "$root/etc";
Dir::Log "$root/log";
CONF
    export APT_CONFIG=$root/apt.conf
    # apt takes dpkg's locks beside the status file.
    apt_package_lock=$root/dpkg/lock-frontend
    apt_lists_lock=$root/state/lists/lock
}
