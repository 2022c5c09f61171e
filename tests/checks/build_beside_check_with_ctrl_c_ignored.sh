#!/usr/bin/env bash
# The check that the build beside the tests ends with the run holds wherever the suite is
# started: a script that starts it in the background (`./test.sh &` without job control)
# hands it SIGINT ignored, and a run that ignores Ctrl-C goes on, its build with it, as
# it should. Runs that check so started; it must not fail.
# Run as: build_beside_check_with_ctrl_c_ignored.sh <checkout>
set -u
checkout=$1
# A non-interactive shell starts a background command with SIGINT and SIGQUIT ignored.
output=$(bash -c 'bash "$0/tests/checks/build_beside_ends_with_the_run.sh" "$0" & wait $!' "$checkout" 2>&1)
status=$?
echo "$output"
[ $status -eq 0 ] || { echo "the check failed (status $status) where the run it starts ignores SIGINT"; exit 1; }
echo "the check holds where the run ignores SIGINT"
