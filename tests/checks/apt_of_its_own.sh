# Sourced by the set-up checks, so that what they run never updates, installs into or
# locks the package manager of the machine they run on.
#
# apt_of_its_own <folder>: lays out (or takes up again) a package state of the check's
# own in the folder: its package lists without sources, its caches, its log and its dpkg
# status, in which xdotool is installed; and points apt at it through APT_CONFIG. apt
# reads that file before its configuration folder, which is then the check's own too, so
# the machine's hooks (an update's refresh of other caches, say) stay out as well.
# apt does not pass its status file's folder on to dpkg: dpkg gets it as an option, and
# the dpkg that apt runs is a stand-in that answers the questions about architectures
# apt asks at every start and refuses all else, noting each call in dpkg.calls.
# Fails, saying why, when apt does not read that configuration: apt only warns then, and
# goes on with the machine's.
# Sets apt_package_lock and apt_lists_lock to the lock files that apt then takes.
apt_of_its_own() {
    local root dpkg
    dpkg=$(command -v dpkg) || { echo "dpkg is not installed"; return 1; }
    # A relative folder would be looked up again from wherever apt runs.
    mkdir -p "$1" && root=$(cd "$1" && pwd) || return 1
    mkdir -p "$root/state/lists/partial" "$root/cache/archives/partial" "$root/log" "$root/dpkg/updates" \
             "$root/etc/apt.conf.d" "$root/etc/sources.list.d" "$root/etc/preferences.d" "$root/bin"
    : > "$root/etc/sources.list"
    [ -f "$root/dpkg/status" ] || cat > "$root/dpkg/status" <<STATUS
Package: xdotool
Status: install ok installed
Priority: optional
Section: x11
Maintainer: Nobody <nobody@localhost>
Architecture: $("$dpkg" --print-architecture)
Version: 1.0
Description: stands in for the installed package

STATUS
    cat > "$root/bin/dpkg" <<STAND_IN
#!/bin/sh
echo "\$*" >> "$root/dpkg.calls"
for argument; do
    case "\$argument" in
        --admindir="$root/dpkg"|--print-*) ;;
        *) echo "the check's dpkg refuses: \$*" >&2; exit 1 ;;
    esac
done
exec "$dpkg" --admindir="$root/dpkg" "\$@"
STAND_IN
    chmod +x "$root/bin/dpkg"
    cat > "$root/apt.conf" <<CONF
Dir::State "$root/state";
Dir::State::status "$root/dpkg/status";
Dir::Cache "$root/cache";
Dir::Etc "$root/etc";
Dir::Log "$root/log";
Dir::Bin::dpkg "$root/bin/dpkg";
DPkg::Options { "--admindir=$root/dpkg"; };
CONF
    export APT_CONFIG=$root/apt.conf
    # apt takes dpkg's locks beside the status file.
    apt_package_lock=$root/dpkg/lock-frontend
    apt_lists_lock=$root/state/lists/lock

    local seen wanted
    seen=$(LC_ALL=C apt-config dump 2>&1)
    for wanted in "Dir::State::status \"$root/dpkg/status\";" "Dir::Bin::dpkg \"$root/bin/dpkg\";" \
                  "DPkg::Options:: \"--admindir=$root/dpkg\";"; do
        if ! grep -qxF "$wanted" <<<"$seen" || grep -q "^[WE]: " <<<"$seen"; then
            echo "apt does not read the check's own configuration $APT_CONFIG:"
            grep "^[WE]: " <<<"$seen" || echo "it lacks $wanted"
            return 1
        fi
    done
}
