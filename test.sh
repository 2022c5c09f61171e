#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole suite: the address and
# undefined-behaviour sanitizer build first (skip it with --quick), then Release (its tests
# in a random order, seed printed), then the bounded fuzz run. Every test runs on an X
# server of the suite's own (QUILLMERE_TEST_DISPLAY=:N picks an existing one).
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

quick=0
for arg in "$@"; do
    case "$arg" in
        --quick) quick=1 ;;
        *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
    esac
done

qm_setup
jobs=$(nproc)

# The sanitizer build's tests that need the display to themselves mostly wait on it and
# leave a small machine's cores idle: the Release build runs beside them at the lowest
# priority, so it takes only what they leave. build_beside <log> <command...> starts it;
# wait_for_build fails with the log's tail when it failed.
build_pid=""
build_beside() {
    local log=$1; shift
    # Job control for this one start gives the build a process group of its own, stopped
    # as one when a test fails; it stays in this session, where its low priority counts.
    # A signal to the run's group does not reach it, and a run killed outright runs no
    # trap: a watch in the build's group ends the group once the run is gone.
    set -m
    (
        nice -n 19 "$@" > "$log" 2>&1 &
        build=$!
        while kill -0 $$ 2>/dev/null; do
            kill -0 $build 2>/dev/null || { wait $build; exit; }
            sleep 1
        done
        kill -- -$BASHPID
    ) &
    build_pid=$! build_log=$log
    set +m
}
wait_for_build() {
    local pid=$build_pid
    build_pid=""
    if ! wait "$pid"; then
        tail -40 "$build_log"
        echo "The build beside the tests failed (log: $build_log)." >&2
        exit 1
    fi
}
stop_all() {
    [ -z "$build_pid" ] || kill -- -"$build_pid" 2>/dev/null || true
    qm_stop_display
}
trap stop_all EXIT
qm_start_display
echo "== Tests on display $DISPLAY"
export LIBGL_ALWAYS_SOFTWARE=1

# Most tests wait on the display or on timers rather than compute: on a small machine
# at least four run side by side.
test_jobs=$(( jobs < 4 ? 4 : jobs ))

# Tests that need the display's keyboard focus or pointer to themselves (labelled "solo")
# run alone, after the others.
shared_tests() { ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$test_jobs" -LE solo; }
solo_tests() { ctest --test-dir "$1" --output-on-failure --no-tests=error -L solo; }

if [ "$quick" -eq 0 ]; then
    echo "== Sanitizer build and tests"
    qm_configure build/asan -DQUILLMERE_SANITIZE=ON -DQUILLMERE_BENCH=OFF
    cmake --build build/asan -j "$jobs"
    qm_sanitizer_options
    # One bounded soak of random input; the seed changes from run to run (set
    # QUILLMERE_SOAK_SEED to repeat one) and picks the generated show.
    export QUILLMERE_SOAK_EVENTS=${QUILLMERE_SOAK_EVENTS:-300}
    export QUILLMERE_SOAK_SEED=${QUILLMERE_SOAK_SEED:-$(( $(date +%s%N) % 4294967296 ))}
    shows=(small large)
    export QUILLMERE_SOAK_SHOW=${QUILLMERE_SOAK_SHOW:-${shows[$(( QUILLMERE_SOAK_SEED % 2 ))]}}
    echo "-- soak: $QUILLMERE_SOAK_EVENTS events on the $QUILLMERE_SOAK_SHOW show, seed $QUILLMERE_SOAK_SEED"
    shared_tests build/asan
    qm_configure build/release
    build_beside build/release-build.log cmake --build build/release -j "$jobs"
    solo_tests build/asan
    # The soak and the sanitizers' options are for this pass alone.
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS QUILLMERE_SOAK_EVENTS QUILLMERE_SOAK_SEED QUILLMERE_SOAK_SHOW
    echo "-- waiting for the Release build"
    wait_for_build
fi

echo "== Release build and tests"
qm_configure build/release
cmake --build build/release -j "$jobs"
# Each folder's tests run in a random order, so that one that depends on another's
# leftovers shows; QUILLMERE_TEST_SEED repeats an order.
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=${QUILLMERE_TEST_SEED:-$(( RANDOM % 99999 + 1 ))}
echo "-- tests in random order, seed $GTEST_RANDOM_SEED"
shared_tests build/release
solo_tests build/release
unset GTEST_SHUFFLE GTEST_RANDOM_SEED

echo "== Fuzzing (bounded)"
tools/fuzz.sh build/fuzz 30
echo "All tests passed."
