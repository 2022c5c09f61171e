#!/usr/bin/env bash
# On a machine without clang the fuzz run fails and says what is missing, rather than
# being left out. Run as: fuzz_without_clang.sh <checkout>
set -u
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for tool in /usr/local/bin/* /usr/bin/* /bin/*; do
    case $(basename "$tool") in
        clang*) ;;
        *) [ -e "$bin/$(basename "$tool")" ] || ln -s "$tool" "$bin/" ;;
    esac
done
output=$(PATH=$bin bash "$1/tools/fuzz.sh" "$bin/build" 1 2>&1)
status=$?
echo "$output"
[ $status -ne 0 ] && echo "$output" | grep -q "needs clang++"
