#!/usr/bin/env bash
# The Release build that test.sh runs beside the sanitizer build's solo tests, in a
# process group of its own, ends with the run however the run is ended: a signal to the
# run's group (Ctrl-C, say) or to the run alone, even one that runs no trap. Stand-ins
# take the place of cmake, ctest, npm and the package query: the build and the solo
# tests wait, and every other step passes at once. Run as: build_beside_ends_with_the_run.sh <checkout>
set -u
checkout=$1
work=$(mktemp -d)
source "$checkout/tools/setup.sh"
started=()
finish() {
    [ ${#started[@]} -eq 0 ] || kill "${started[@]}" 2>/dev/null
    qm_stop_display
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "$*"; exit 1; }

mkdir -p "$work/bin" "$work/run/tools" "$work/run/build" "$work/run/node_modules"
cp "$checkout/test.sh" "$work/run/"
cp "$checkout/tools/setup.sh" "$work/run/tools/"
touch "$work/run/node_modules/.quillmere-installed"
cat > "$work/bin/cmake" <<'FAKE'
#!/bin/sh
case "$*" in
    "--build build/release"*) echo $$ > "$MARKS/build"; exec sleep 300 ;;
esac
FAKE
cat > "$work/bin/ctest" <<'FAKE'
#!/bin/sh
case "$*" in
    *build/asan*"-L solo"*) echo $$ > "$MARKS/solo"; exec sleep 300 ;;
esac
FAKE
printf '#!/bin/sh\nexit 0\n' > "$work/bin/npm"
printf '#!/bin/sh\necho "install ok installed"\n' > "$work/bin/dpkg-query"
chmod +x "$work/bin"/*

# The run's display: the one the suite gives the checks, else one of this check's own.
[ -n "${QUILLMERE_TEST_DISPLAY:-}" ] || qm_start_display || fail "no display for the run"

# alive <pid>: whether the process runs (a zombie has ended).
alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}

failures=0
while IFS='|' read -r -u 3 signal whom what; do
    export MARKS=$work/marks-$signal-$whom
    mkdir -p "$MARKS"
    # Job control gives the run a group of its own. A shell started in the background
    # without it (a script's `./test.sh &`, say) ignores SIGINT and SIGQUIT, which its
    # children inherit and no shell can undo: the run starts with them as they are by default.
    set -m
    PATH="$work/bin:$PATH" QUILLMERE_TEST_DISPLAY=$QUILLMERE_TEST_DISPLAY \
        env --default-signal=INT,QUIT "$work/run/test.sh" > "$MARKS/output" 2>&1 &
    run=$!
    set +m
    started+=("$run")
    for _ in $(seq 300); do
        [ -s "$MARKS/build" ] && [ -s "$MARKS/solo" ] && break
        sleep 0.1
    done
    [ -s "$MARKS/build" ] && [ -s "$MARKS/solo" ] || fail "the run never got to its solo tests: $(cat "$MARKS/output")"
    build=$(cat "$MARKS/build")
    started+=("$build" "$(cat "$MARKS/solo")")
    if [ "$whom" = group ]; then kill -"$signal" -- -"$run"; else kill -"$signal" "$run"; fi
    for _ in $(seq 50); do
        alive "$build" || break
        sleep 0.1
    done
    if alive "$build"; then
        echo "$what (SIG$signal to the run's $whom): the build went on"
        failures=$((failures + 1))
    fi
    kill "${started[@]}" 2>/dev/null
    wait "$run" 2>/dev/null
    started=()
done 3<<CASES
INT|group|Ctrl-C
TERM|group|a time-out
KILL|group|a run ended outright
KILL|pid|the run alone ended outright
CASES
[ $failures -eq 0 ] || exit 1
echo "the build beside the tests ends with the run"
