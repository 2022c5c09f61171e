#!/usr/bin/env python3
"""Fails unless every ctest entry has a time-out: an entry without one that hangs holds
up the suite for good, and nothing says which."""
import json
import subprocess
import sys


def main(build):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True).stdout
    tests = json.loads(shown)["tests"]
    problems = []
    for test in tests:
        timeout = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
        if not timeout or float(timeout[0]) <= 0:
            problems.append(test["name"] + " has no time-out")
    if not tests:
        problems.append("no entries are registered in " + build)
    for problem in problems:
        print(problem)
    print("%d entries checked, %d problems" % (len(tests), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
