#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole suite: Release first (its tests in
# a random order, seed printed), the bounded fuzz run, then the suite again with the
# address and undefined-behaviour sanitizers (skip with --quick). Every test runs on an
# X server of the suite's own (QUILLMERE_TEST_DISPLAY=:N picks an existing one).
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

trap qm_stop_display EXIT
qm_start_display
echo "== Tests on display $DISPLAY"
export LIBGL_ALWAYS_SOFTWARE=1

# Most tests wait on the display or on timers rather than compute: on a small machine
# at least four run side by side.
test_jobs=$(( jobs < 4 ? 4 : jobs ))

run_suite() {
    local dir=$1; shift
    qm_configure "$dir" "$@"
    cmake --build "$dir" -j "$jobs"
    # Tests that need the display's keyboard focus or pointer to themselves (labelled
    # "solo") run alone, after the others.
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$test_jobs" -LE solo
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -L solo
}

echo "== Release build and tests"
# Each folder's tests run in a random order, so that one that depends on another's
# leftovers shows; QUILLMERE_TEST_SEED repeats an order.
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=${QUILLMERE_TEST_SEED:-$(( RANDOM % 99999 + 1 ))}
echo "-- tests in random order, seed $GTEST_RANDOM_SEED"
run_suite build/release
unset GTEST_SHUFFLE GTEST_RANDOM_SEED

echo "== Fuzzing (bounded)"
tools/fuzz.sh build/fuzz 30

if [ "$quick" -eq 0 ]; then
    echo "== Sanitizer build and tests"
    qm_sanitizer_options
    # One bounded soak of random input; the seed changes from run to run (set
    # QUILLMERE_SOAK_SEED to repeat one) and picks the generated show.
    export QUILLMERE_SOAK_EVENTS=${QUILLMERE_SOAK_EVENTS:-300}
    export QUILLMERE_SOAK_SEED=${QUILLMERE_SOAK_SEED:-$(( $(date +%s%N) % 4294967296 ))}
    shows=(small large)
    export QUILLMERE_SOAK_SHOW=${QUILLMERE_SOAK_SHOW:-${shows[$(( QUILLMERE_SOAK_SEED % 2 ))]}}
    echo "-- soak: $QUILLMERE_SOAK_EVENTS events on the $QUILLMERE_SOAK_SHOW show, seed $QUILLMERE_SOAK_SEED"
    run_suite build/asan -DQUILLMERE_SANITIZE=ON -DQUILLMERE_BENCH=OFF
fi
echo "All tests passed."
