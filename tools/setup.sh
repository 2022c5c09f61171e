# Shared by run.sh and test.sh: installs what is missing, then configures a
# build folder. Source it; it defines functions only.

QM_CHECKOUT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

QM_PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache python3 file
    juce-modules-source libpolyclipping-dev libmuparser-dev libsodium-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libcurl4-openssl-dev libfreetype-dev libpng-dev libjpeg-dev
    libx11-dev libx11-xcb-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgl-dev libgl1-mesa-dri mesa-utils xvfb xauth xdotool
    # The tests' archive fixtures deflate with zlib itself.
    zlib1g-dev
    fonts-open-sans fonts-dejavu-core
    # A Japanese face: the tests draw names in a script the bundled faces lack.
    fonts-vlgothic
    # The fuzz run: clang with its libFuzzer and sanitizer runtimes.
    clang libclang-rt-dev
)

# Runs a command as root: directly, or through sudo when it needs no password. A
# prompt would stop an unattended run with nothing said.
qm_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif ! command -v sudo >/dev/null 2>&1; then
        echo "Installing packages needs root, and sudo is not installed: run this as root once." >&2
        return 1
    elif ! sudo -n true 2>/dev/null; then
        echo "Installing packages needs root, and sudo asks for a password: run 'sudo -v' first, then start again" \
             "(or install them yourself: sudo apt-get install ${QM_MISSING[*]:-...})." >&2
        return 1
    else
        sudo -n "$@"
    fi
}

# apt-get as root, waiting (up to ten minutes in all) while another holds the package lock
# or one of apt's own: the package lists' lock of an update (a machine's daily one, say)
# and the downloads' lock, which the package lock's time-out does not cover. Each try waits
# on the package lock only for what is left of the ten minutes.
qm_apt_get() {
    local output status left said=""
    # QUILLMERE_APT_WAIT: the set-up checks' shorter wait, in seconds.
    local deadline=$((SECONDS + ${QUILLMERE_APT_WAIT:-600}))
    output=$(mktemp)
    while :; do
        left=$((deadline - SECONDS))
        [ $left -gt 0 ] || left=0
        # Tested, so that a failure under the callers' errexit comes back here to be looked at.
        if qm_as_root env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$left "$@" 2>&1 \
                | tee "$output"; status=${PIPESTATUS[0]}; [ "$status" -eq 0 ]; then
            rm -f "$output"
            return 0
        fi
        left=$((deadline - SECONDS))
        if [ $left -le 0 ] || ! grep -q "^E: Could not get lock" "$output"; then
            rm -f "$output"
            return "$status"
        fi
        [ -n "$said" ] || echo "Waiting while another program holds apt's lock..."
        said=1
        sleep $((left < 5 ? left : 5))
    done
}

qm_install_packages() {
    QM_MISSING=()
    for p in "${QM_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || QM_MISSING+=("$p")
    done
    command -v npm >/dev/null 2>&1 || QM_MISSING+=(npm)
    if [ ${#QM_MISSING[@]} -gt 0 ]; then
        echo "Installing: ${QM_MISSING[*]}"
        qm_apt_get update -qq || return 1
        qm_apt_get install -y -qq --no-install-recommends "${QM_MISSING[@]}"
    fi
}

qm_install_icons() {
    local stamp=node_modules/.quillmere-installed
    if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
        npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
        touch "$stamp"
    fi
}

qm_setup() {
    qm_install_packages
    qm_install_icons
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    # The test executables share a precompiled header; ccache caches their objects
    # only when told the header's build time and macros do not matter.
    export CCACHE_SLOPPINESS=pch_defines,time_macros
}

# qm_configure <build folder> [cmake options...]
qm_configure() {
    local dir=$1; shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    fi
}

# Starts an X server of the suite's own and points DISPLAY and QUILLMERE_TEST_DISPLAY
# at it, whatever DISPLAY the caller has, so that no test clicks or types on the user's
# desktop: the test executables run only where QUILLMERE_TEST_DISPLAY points.
# QUILLMERE_TEST_DISPLAY=:N runs the tests on that existing server instead.
qm_start_display() {
    QM_XVFB_PID=""
    # The tests drive the display through xdotool; the server of their own is an Xvfb.
    local tool tools=(xdotool)
    [ -n "${QUILLMERE_TEST_DISPLAY:-}" ] || tools+=(Xvfb)
    for tool in "${tools[@]}"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "The tests need $tool (Debian package ${tool,,}), which is not installed." >&2
            return 1
        fi
    done
    if [ -n "${QUILLMERE_TEST_DISPLAY:-}" ]; then
        export DISPLAY=$QUILLMERE_TEST_DISPLAY
    else
        # Xvfb picks a free number itself and writes it to that descriptor once it is up.
        # It is kept from resetting when its last client goes: another Xvfb that tries the
        # same number meanwhile takes away its socket file, the reset then makes the
        # listener anew, and a client that comes just then finds no server.
        local number_file
        number_file=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
        QM_XVFB_PID=$!
        for _ in $(seq 100); do
            [ -s "$number_file" ] || ! kill -0 "$QM_XVFB_PID" 2>/dev/null && break
            sleep 0.1
        done
        export DISPLAY=":$(head -n 1 "$number_file")"
        rm -f "$number_file"
    fi
    if [ "$DISPLAY" = ":" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
        echo "No X server answers on ${DISPLAY}: the tests need one (Xvfb, from the xvfb package)." >&2
        qm_stop_display
        return 1
    fi
    export QUILLMERE_TEST_DISPLAY=$DISPLAY
}

# The sanitizers' options as the suite runs the sanitizer build with: any report stops
# the process, apart from the framework's own faults that tools/asan.supp names, and the
# leak check at exit passes over what tools/lsan.supp names.
qm_sanitizer_options() {
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:suppressions=$QM_CHECKOUT/tools/asan.supp"
    export LSAN_OPTIONS="suppressions=$QM_CHECKOUT/tools/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

qm_stop_display() {
    if [ -n "${QM_XVFB_PID:-}" ]; then
        kill "$QM_XVFB_PID" 2>/dev/null || true
        wait "$QM_XVFB_PID" 2>/dev/null || true
        QM_XVFB_PID=""
    fi
}
