#!/usr/bin/env python3
"""Fails unless every ctest entry has a time-out: an entry without one that hangs holds
up the suite for good, and nothing says which."""
import sys

from ctest_entries import entries, report


def main(build):
    tests = entries(build)
    problems = []
    for test in tests:
        timeout = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
        if not timeout or float(timeout[0]) <= 0:
            problems.append(test["name"] + " has no time-out")
    return report(problems, len(tests), "entries", build)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
