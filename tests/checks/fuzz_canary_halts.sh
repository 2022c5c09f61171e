#!/usr/bin/env bash
# The fuzz run goes on only when its canary halted on its undefined behaviour, with the
# sanitizer's report and a crash file: a canary that is missing, crashes at its start,
# or reports without halting fails the run. Stand-ins take the place of the build and
# the targets. Run as: fuzz_canary_halts.sh <checkout>
set -u
checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
for tool in cmake clang++; do
    printf '#!/bin/sh\nexit 0\n' > "$work/bin/$tool"
done
chmod +x "$work/bin"/*

# fuzz_with <canary script or "none">: runs the fuzz run on a build holding that canary
# and one target that finds nothing; prints its output, returns its status.
fuzz_with() {
    local build=$work/build
    rm -rf "$build"
    mkdir -p "$build/fuzz/checks"
    touch "$build/CMakeCache.txt"
    printf '#!/bin/sh\necho "Done 10 runs"\n' > "$build/fuzz/fuzz_stand_in"
    if [ "$1" != none ]; then
        printf '#!/bin/sh\nfor a; do case "$a" in -artifact_prefix=*) prefix=${a#-artifact_prefix=} ;; esac; done\n%s\n' "$1" \
            > "$build/fuzz/checks/fuzz_canary_undefined"
    fi
    chmod +x "$build"/fuzz/fuzz_stand_in "$build"/fuzz/checks/* 2>/dev/null
    PATH="$work/bin:$PATH" bash "$checkout/tools/fuzz.sh" "$build" 1 2>&1
}

report='echo "CanaryUndefined.cpp:14:32: runtime error: signed integer overflow"'
failures=0
while IFS='|' read -r what canary; do
    output=$(fuzz_with "$canary")
    status=$?
    if [ "$what" = "halts as it should" ]; then
        [ $status -eq 0 ] || { echo "$what: the run failed: $output"; failures=$((failures + 1)); }
    elif [ $status -eq 0 ] || ! echo "$output" | grep -q "canary"; then
        echo "$what: the run went on (status $status): $output"
        failures=$((failures + 1))
    fi
done <<CASES
halts as it should|$report; echo crash > "\${prefix}crash-1"; exit 1
missing|none
crashes at its start|echo "Segmentation fault" >&2; exit 139
reports without halting|$report; exit 0
halts without a crash file|$report; exit 1
halts without a report|echo crash > "\${prefix}crash-1"; exit 1
CASES
[ $failures -eq 0 ] || exit 1
echo "the fuzz canary checks passed"
