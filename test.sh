#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole suite: Release first, then
# again with the address and undefined-behaviour sanitizers (skip with --quick).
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

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        break
    done
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
fi
export LIBGL_ALWAYS_SOFTWARE=1


# Most tests wait on the display or on timers rather than compute: on a small machine
# at least four run side by side.
test_jobs=$(( jobs < 4 ? 4 : jobs ))

run_suite() {
    local dir=$1; shift
    qm_configure "$dir" "$@"
    cmake --build "$dir" -j "$jobs"
    # Tests that need the display's keyboard focus or pointer to themselves (labelled
    # "solo": names with "Focus", and the program tests) run alone, after the others.
    ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" -LE solo
    ctest --test-dir "$dir" --output-on-failure -L solo
}

echo "== Release build and tests"
run_suite build/release

if command -v clang++ >/dev/null 2>&1 && [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
    echo "== Fuzzing (bounded)"
    qm_configure build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DQUILLMERE_FUZZ=ON -DQUILLMERE_TESTS=OFF -DQUILLMERE_BENCH=OFF
    cmake --build build/fuzz -j "$jobs" --target fuzzers
    # The targets run side by side, as many at a time as there are cores.
    fuzz_one() {
        local f=$1 name corpus status=0
        name=$(basename "$f")
        corpus=$(mktemp -d)
        cp -r tests/data/. "$corpus/" 2>/dev/null || true
        if ! "$f" -max_total_time=30 -timeout=10 -rss_limit_mb=2048 "$corpus" > "build/fuzz/$name.log" 2>&1; then
            echo "-- $name failed:"
            tail -50 "build/fuzz/$name.log"
            status=1
        fi
        rm -rf "$corpus"
        return $status
    }
    running=()
    fuzz_failed=0
    for f in build/fuzz/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        echo "-- $(basename "$f")"
        if [ ${#running[@]} -ge "$jobs" ]; then
            wait "${running[0]}" || fuzz_failed=1
            running=("${running[@]:1}")
        fi
        fuzz_one "$f" &
        running+=($!)
    done
    for pid in "${running[@]}"; do wait "$pid" || fuzz_failed=1; done
    [ "$fuzz_failed" -eq 0 ] || exit 1
fi

if [ "$quick" -eq 0 ]; then
    echo "== Sanitizer build and tests"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
    export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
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
