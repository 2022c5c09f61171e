#!/usr/bin/env bash
# On a machine without clang the fuzz run fails and says what is missing, rather than
# being left out. Run as: fuzz_without_clang.sh <checkout>
set -u
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# The tools the run needs, without clang.
for tool in bash dirname cmake ninja nproc mkdir mktemp rm cat grep tail; do
    ln -s "$(command -v "$tool")" "$bin/"
done
output=$(PATH=$bin bash "$1/tools/fuzz.sh" "$bin/build" 1 2>&1)
status=$?
echo "$output"
[ $status -ne 0 ] && echo "$output" | grep -q "needs clang++"
