# Shared by run.sh and test.sh: installs what is missing, then configures a
# build folder. Source it; it defines functions only.

QM_PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache python3 file
    juce-modules-source libpolyclipping-dev libmuparser-dev libsodium-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libcurl4-openssl-dev libfreetype-dev libpng-dev libjpeg-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgl-dev libgl1-mesa-dri mesa-utils xvfb xauth xdotool
    fonts-open-sans fonts-dejavu-core
)

qm_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

qm_install_packages() {
    local missing=()
    for p in "${QM_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    command -v npm >/dev/null 2>&1 || missing+=(npm)
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        qm_as_root apt-get update -qq
        qm_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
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
