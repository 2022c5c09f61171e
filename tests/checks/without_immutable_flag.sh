#!/usr/bin/env bash
# The side bar's tests need no right to set a file's immutable flag: run as root without
# it (as in a container that does not grant it), the file-menu tests still pass. As
# root only (exit 77, a skip, otherwise). Run as: without_immutable_flag.sh <test_sidebar>
set -u
[ "$(id -u)" -eq 0 ] || { echo "only root has the right to take away"; exit 77; }
drop=(setpriv --inh-caps=-linux_immutable --bounding-set=-linux_immutable)
"${drop[@]}" true 2>/dev/null || { echo "setpriv can't take the right away here"; exit 77; }
exec "${drop[@]}" "$1" --gtest_filter='FileMenuTest.*'
