#!/usr/bin/env bash
# Shows Quillmere at work without the media server: a home of its own holding a sample
# output setup (two screens, six slices), a show with two looks of focals over them, and
# a moving test pattern published in place of the media server's composition. The main
# window shows the stage; a second Quillmere started with -preview on a copy of the files
# shows the preview. Everything ends when the main window closes.
#
# usage: tools/demo/start.sh <folder holding Quillmere and quillmere-share> <home folder>
# The home folder is made anew at every start (./run.sh --demo uses build/demo/home).
set -euo pipefail

samples=$(cd "$(dirname "$0")" && pwd)

if [ $# -ne 2 ]; then
    echo "usage: $0 <folder holding Quillmere and quillmere-share> <home folder for the demo>" >&2
    exit 2
fi
bin=$1 home=$2
for program in Quillmere quillmere-share; do
    if [ ! -x "$bin/$program" ]; then
        echo "$bin/$program is missing: build it first (./run.sh --demo does)." >&2
        exit 1
    fi
done
bin=$(cd "$bin" && pwd)
if [ -z "${DISPLAY:-}" ]; then
    echo "The demo needs a display: no DISPLAY is set. Start it from a desktop session (or under Xvfb)." >&2
    exit 1
fi

# The home is emptied at every start: only one this script made (it carries the mark),
# or one that does not exist yet, so that a wrong argument never empties a real folder.
mark=.quillmere-demo
mkdir -p "$home"
home=$(cd "$home" && pwd)
if [ -n "$(ls -A "$home")" ] && [ ! -f "$home/$mark" ]; then
    echo "$home is not a demo home made by this script, and it is not empty: give a new folder." >&2
    exit 1
fi
exec 9>"$home.lock"
if ! flock -n 9; then
    echo "A demo is already running in $home." >&2
    exit 1
fi
find "$home" -mindepth 1 -delete
touch "$home/$mark"

# make_home <home>: the sample setup, and the show with preferences naming it, in <home>.
make_home() {
    local documents=$1/Documents show
    mkdir -p "$documents/Resolume Arena/Preferences" "$documents/Quillmere/preferences"
    cp "$samples/AdvancedOutput.xml" "$documents/Resolume Arena/Preferences/AdvancedOutput.xml"
    show="$documents/Quillmere/Demo Show.xml"
    cp "$samples/Show.xml" "$show"
    cat > "$documents/Quillmere/preferences/preferences.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<preferences>
  <lastusedfile fullpathname="$(xml_attribute "$show")"/>
</preferences>
EOF
}
xml_attribute() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }
# The preview-only program gets a copy of the files of its own: two programs writing one
# document would take back each other's saves.
preview_home=$home/preview
make_home "$home"
make_home "$preview_home"
documents=$home/Documents

# Changing HOME must not cut the programs off the display, nor leave a path of the
# session's pointing outside the demo's home.
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
    export XAUTHORITY=$HOME/.Xauthority
fi
export HOME=$home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DOCUMENTS_DIR
# The programs go by a name of their own: a Quillmere of the user's, or a demo of another
# user or in another home, keeps neither from opening.
instance=${QUILLMERE_INSTANCE:-demo-$(id -u)-$(cksum <<<"$home" | cut -d " " -f 1)}

publisher="" main="" preview=""
stop_all() {
    local pid
    for pid in $preview $publisher $main; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in $preview $publisher $main; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 seconds for the command after it to succeed; false if it never did.
wait_for() {
    local end=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}
pattern_is_published() { "$bin/quillmere-share" list | grep -qx "Arena - Composition"; }
# The preview-only program starts once the main program has settled (recorded its plug-ins
# and saved), so that on a display without a window manager it opens over the main window.
main_has_started() {
    ! kill -0 "$main" 2>/dev/null && return 0
    grep -q "<plugins" "$documents/Quillmere/preferences/preferences.xml" 2>/dev/null \
        && [ -f "$documents/Quillmere/preferences/verts.dat" ]
}

"$bin/quillmere-share" publish > /dev/null &
publisher=$!
wait_for 10 pattern_is_published || echo "The test pattern is not published yet: the preview shows a notice until it is." >&2

QUILLMERE_INSTANCE=$instance "$bin/Quillmere" &
main=$!
wait_for 60 main_has_started || true
if kill -0 "$main" 2>/dev/null; then
    HOME=$preview_home QUILLMERE_INSTANCE=$instance-preview "$bin/Quillmere" -preview &
    preview=$!
fi

status=0
if [ -n "$preview" ]; then
    echo "Quillmere runs on the sample show in $home; close its main window to end the demo."
    wait "$main" || status=$?
else
    wait "$main" || status=$?
    echo "Quillmere ended before the preview opened (exit code $status)." >&2
fi
exit $status
