#!/usr/bin/env bash
# Builds libpng and libjpeg-turbo from the Debian archive's sources with the fuzz build's
# instrumentation, so that the image fuzz target sees into the libraries it guards:
#   tools/fuzz_image_libraries.sh <folder>
# Prints the folder the libraries and their headers were installed into (lib/, include/)
# and succeeds; fails, saying why, when the sources can't be had (no network, no archive
# of sources) or don't build: the fuzz run then links the system's libraries as they are.
#
# apt is used with a configuration of its own inside <folder>: the machine's sources, as
# source lists, and lists and downloads of its own. Nothing of the machine's apt changes.
set -euo pipefail

folder=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$folder/install
stamp=$prefix/.built
packages=(libpng1.6 libjpeg-turbo)

if [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

for tool in apt-get dpkg-source clang cmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "Building the instrumented image libraries needs $tool." >&2
        exit 1
    fi
done

# The machine's own sources, as source lists.
apt_dir=$folder/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/parts" "$apt_dir/preferences" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: > "$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$apt_dir/sources.list"
fi
for list in /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >> "$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/parts/$(basename "$sources")"
done

apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt_dir/preferences"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq
             -o Acquire::Retries=0 -o Acquire::http::Timeout=20 -o Acquire::https::Timeout=20)

if ! apt-get "${apt_private[@]}" update >"$folder/apt.log" 2>&1; then
    echo "The Debian archive's source lists could not be fetched (see $folder/apt.log)." >&2
    exit 1
fi

# The newest version the archive holds the files of (a mirror may list one it lacks).
src=$folder/src
rm -rf "$src"
mkdir -p "$src"
for package in "${packages[@]}"; do
    fetched=""
    for version in $(apt-cache "${apt_private[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "$src" && apt-get "${apt_private[@]}" source --download-only "$package=$version") >>"$folder/apt.log" 2>&1; then
            fetched=$version
            break
        fi
    done
    if [ -z "$fetched" ]; then
        echo "The sources of $package could not be downloaded (see $folder/apt.log)." >&2
        exit 1
    fi
    dsc=$(ls "$src/${package}_${fetched#*:}.dsc")
    dpkg-source -x "$dsc" "$src/$package" >>"$folder/apt.log" 2>&1
done

# As tools/fuzz.sh builds the targets: any sanitizer report stops a run. Only the two
# libraries are built, not their programs and tests. The Huffman encoder, which a decoder
# never reaches, goes without the undefined-behaviour checks: with them it alone took
# one and a half minutes to compile.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g -O1"
echo 'set_source_files_properties(jchuff.c PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)' \
    > "$folder/encoder-unchecked.cmake"
build_library() {
    local source=$1 target=$2
    shift 2
    cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >>"$folder/build.log" 2>&1 &&
    cmake --build "$source/build" -j "$(nproc)" --target "$target" >>"$folder/build.log" 2>&1
}

rm -rf "$prefix"
if ! build_library "$src/libjpeg-turbo" jpeg-static -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
        -DWITH_ARITH_DEC=ON -DCMAKE_PROJECT_INCLUDE="$folder/encoder-unchecked.cmake" \
   || ! build_library "$src/libpng1.6" png_static -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF; then
    echo "The instrumented image libraries did not build (see $folder/build.log)." >&2
    exit 1
fi
mkdir -p "$prefix/lib" "$prefix/include"
cp "$src/libjpeg-turbo/build/libjpeg.a" "$src/libpng1.6/build/libpng16.a" "$prefix/lib/"
cp "$src"/libjpeg-turbo/{jpeglib.h,jmorecfg.h,jerror.h} "$src/libjpeg-turbo/build/jconfig.h" \
   "$src"/libpng1.6/{png.h,pngconf.h} "$src/libpng1.6/build/pnglibconf.h" "$prefix/include/"

echo "libpng $(sed -n 's/^Version: //p' "$src"/libpng1.6_*.dsc), libjpeg-turbo $(sed -n 's/^Version: //p' "$src"/libjpeg-turbo_*.dsc)" > "$stamp"
echo "$prefix"
