#!/usr/bin/env bash
# Builds the fuzz targets with clang into a build folder and runs each for a bounded
# time, side by side: ./tools/fuzz.sh <build folder> <seconds per target>.
# Fails when clang is missing, the build fails, the canary does not halt on its undefined
# behaviour, a target stops, or any sanitizer line shows in a target's log. Each target's
# corpus grows in <build folder>/corpus/<target> from run to run; crash files land in
# <build folder>/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

build=$1
seconds=$2
jobs=$(nproc)

if ! command -v clang++ >/dev/null 2>&1; then
    echo "The fuzz run needs clang++ (Debian packages clang and libclang-rt-dev; ./test.sh installs them)." >&2
    exit 1
fi
qm_configure "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLMERE_FUZZ=ON -DQUILLMERE_TESTS=OFF -DQUILLMERE_BENCH=OFF
cmake --build "$build" -j "$jobs" --target fuzzers

# Set before any target runs: a report stops the run, whatever it is about.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
crashes=$build/crashes
mkdir -p "$crashes"

# What a target takes beyond the others: the image decoder's inputs may grow long enough
# to hold a bomb of compressed chunks (256 KiB hold thirty that each unpack to 8 MB).
target_options() {
    case $1 in
        fuzz_image_files) echo "-max_len=262144" ;;
    esac
}

# run_target <target> <seconds> [seed folders...]: runs it as every target runs, its
# output in <build folder>/<target>.log; returns its exit status.
run_target() {
    local target=$1 time=$2 name corpus
    shift 2
    name=$(basename "$target")
    corpus=$build/corpus/$name
    mkdir -p "$corpus"
    # shellcheck disable=SC2046 # a target's options are words of their own
    "$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 $(target_options "$name") \
        -artifact_prefix="$crashes/$name-" "$corpus" "$@" > "$build/$name.log" 2>&1
}

# fuzz_one <target> <seconds> [seed folders...]: runs it; fails, with its log's tail,
# when it stops or its log holds a sanitizer line.
fuzz_one() {
    local log=$build/$(basename "$1").log
    if ! run_target "$@" || grep -qE "runtime error:|Sanitizer|ERROR: libFuzzer" "$log"; then
        echo "-- $(basename "$1") failed (log: $log):"
        grep -m 5 -E "runtime error:|Sanitizer|ERROR: libFuzzer" "$log" || tail -20 "$log"
        return 1
    fi
}

# The run's own check: the canary has undefined behaviour on one seed. Run as the targets
# are, it must halt there, with the sanitizer's report and a crash file. Anything else (no
# canary, a crash at its start, a report without a halt) would let a target's fault pass.
canary=$build/fuzz/checks/fuzz_canary_undefined
canary_name=$(basename "$canary")
canary_seeds=$(mktemp -d)
printf 'UB!!' > "$canary_seeds/overflow"
rm -f "$crashes/$canary_name"-*
halted=0
if [ -x "$canary" ] && ! run_target "$canary" 1 "$canary_seeds" \
        && grep -q "runtime error:" "$build/$canary_name.log" && compgen -G "$crashes/$canary_name-crash-*" >/dev/null; then
    halted=1
fi
rm -rf "$canary_seeds" "$build/corpus/$canary_name" "$crashes/$canary_name"-*
if [ $halted -eq 0 ]; then
    echo "The fuzz run's canary ($canary) did not halt on its undefined behaviour with a report and a crash file:" \
         "the targets' faults could pass unseen." >&2
    tail -5 "$build/$canary_name.log" 2>/dev/null >&2
    exit 1
fi

running=()
failed=0
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    echo "-- $(basename "$target")"
    if [ ${#running[@]} -ge "$jobs" ]; then
        wait "${running[0]}" || failed=1
        running=("${running[@]:1}")
    fi
    fuzz_one "$target" "$seconds" tests/data &
    running+=($!)
done
[ ${#running[@]} -gt 0 ] || { echo "No fuzz target was built in $build." >&2; exit 1; }
for pid in "${running[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
