#!/usr/bin/env python3
"""Runs the tests that leave state behind on purpose (LeftoverState.DISABLED_*) and
fails unless the end-of-test check failed each "Leaves" test with a report of what it
left, except the queued call, and the last test found everything cleared."""
import json
import subprocess
import sys
import tempfile

EXPECTED = {
    "DISABLED_LeavesAWindow": "a window",
    "DISABLED_LeavesAModalComponent": "a modal component",
    "DISABLED_LeavesTheDialogManagersMessage": "current message",
    "DISABLED_LeavesAListingObserver": "listing observer",
    "DISABLED_LeavesFailuresToCome": "video-sender registry",
    "DISABLED_LeavesATimerRunning": "a timer still running: (anonymous namespace)::Ticking, every 1 ms",
    "DISABLED_LeavesASlowTimerRunning": "a timer still running: (anonymous namespace)::Ticking, every 600000 ms",
    "DISABLED_LeavesACallQueued": None,
    "DISABLED_TheNextTestStartsFromNothing": None,
}


def main(executable):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        # In their order, whatever order the rest of the suite runs in.
        subprocess.run([executable, "--gtest_also_run_disabled_tests", "--gtest_filter=LeftoverState.*",
                        "--gtest_output=json:" + report.name, "--gtest_shuffle=0"], check=False)
        results = json.load(open(report.name))
    tests = {t["name"]: t for suite in results["testsuites"] for t in suite["testsuite"]}
    problems = []
    for name, text in EXPECTED.items():
        failures = " ".join(f["failure"] for f in tests.get(name, {}).get("failures", []))
        if name not in tests:
            problems.append(name + " did not run")
        elif text is None and failures:
            problems.append(name + " failed: " + failures)
        elif text is not None and text not in failures:
            problems.append(name + " was not failed for leaving " + text)
    for problem in problems:
        print(problem)
    print("%d of %d cases as expected" % (len(EXPECTED) - len(problems), len(EXPECTED)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
