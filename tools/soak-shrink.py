#!/usr/bin/env python3
"""Shortens the actions file of a failed soak run to the fewest actions that still
fail the same way, by playing candidates back through the soak test.

usage: tools/soak-shrink.py <test_app executable> <actions file> [--keep-last N] [--tries N]
Writes <actions file>.short and prints it. The candidates play on a display of the tests'
own with the sanitizers' options of the suite (through tools/on-test-display.sh), or on
the server that QUILLMERE_TEST_DISPLAY names. A candidate that hangs does not fail the same
way: it is ended, with what it started, after 15 minutes."""
import os
import signal
import subprocess
import sys
import tempfile

# The checks of this script shorten it.
CANDIDATE_SECONDS = float(os.environ.get("QUILLMERE_SOAK_SHRINK_TIMEOUT", 900))


def play(test_app, header, lines):
    """The soak test's exit status and output on these actions, or None when it hangs."""
    with tempfile.NamedTemporaryFile("w", suffix=".actions", delete=False) as f:
        f.write(header + "\n" + "\n".join(lines) + "\n")
        path = f.name
    try:
        show = "Small" if "small" in header else "Large"
        env = dict(os.environ, QUILLMERE_SOAK_REPLAY=path)
        # A session of its own, so that a hang ends with the program it started.
        run = subprocess.Popen([test_app, "--gtest_filter=ApplicationProcessSoak.RandomInputOnA%sShow" % show],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
        try:
            stdout, stderr = run.communicate(timeout=CANDIDATE_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.communicate()
            print("%d actions hang: no end in %g s" % (len(lines), CANDIDATE_SECONDS), flush=True)
            return None
        return run.returncode, stdout + stderr
    finally:
        os.unlink(path)


def fails(test_app, header, lines, expected):
    played = play(test_app, header, lines)
    return played is not None and played[0] != 0 and (expected is None or expected in played[1])


def first_report_line(output):
    """The line of the sanitizer report that names the fault, to match later runs by."""
    for line in output.splitlines():
        if "ERROR: AddressSanitizer" in line or "runtime error:" in line:
            return line.split("ERROR: ")[-1].split(" on address")[0].strip() if "ERROR: " in line else line.split(": ", 1)[-1]
    return None


def main():
    if not os.environ.get("QUILLMERE_SOAK_SHRINK_DISPLAY"):
        # Once, around the whole run: never on the caller's desktop.
        wrapper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "on-test-display.sh")
        os.environ["QUILLMERE_SOAK_SHRINK_DISPLAY"] = "1"
        os.execv(wrapper, [wrapper, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    args = sys.argv[1:]
    keep_last = 60
    tries = 1
    if "--keep-last" in args:
        i = args.index("--keep-last")
        keep_last = int(args[i + 1])
        del args[i:i + 2]
    if "--tries" in args:
        i = args.index("--tries")
        tries = int(args[i + 1])
        del args[i:i + 2]
    test_app, actions = args
    text = open(actions).read().splitlines()
    header, lines = text[0], [l for l in text[1:] if l.strip()]
    lines = lines[-keep_last:]

    played = play(test_app, header, lines)
    if played is None:
        sys.exit("the last %d actions hang, with no sanitizer report" % len(lines))
    expected = first_report_line(played[1])
    if expected is None:
        sys.exit("the last %d actions do not fail with a sanitizer report" % len(lines))
    print("fails with:", expected, flush=True)

    def still_fails(candidate):
        return any(fails(test_app, header, candidate, expected) for _ in range(tries))

    # Remove chunks, halving their size, until no single line can go.
    chunk = max(1, len(lines) // 2)
    while chunk >= 1:
        start = 0
        while start < len(lines):
            candidate = lines[:start] + lines[start + chunk:]
            if candidate and still_fails(candidate):
                lines = candidate
                print("%d actions" % len(lines), flush=True)
            else:
                start += chunk
        chunk //= 2

    out = actions + ".short"
    open(out, "w").write(header + "\n" + "\n".join(lines) + "\n")
    print("\n".join(lines))
    print("written to", out)


if __name__ == "__main__":
    main()
