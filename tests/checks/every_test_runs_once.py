#!/usr/bin/env python3
"""Fails unless the ctest entries of every test executable together run each of its
tests exactly once: a test that no entry's filter selects would never run, and
nothing else would notice."""
import collections
import json
import os
import subprocess
import sys


def listed(command):
    """The full names of the tests that the command would run."""
    out = subprocess.run(command + ["--gtest_list_tests"], capture_output=True, text=True, check=True).stdout
    names, suite = [], ""
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return names


def main(build):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True).stdout
    entries = collections.defaultdict(list)
    for test in json.loads(shown)["tests"]:
        command = test.get("command") or []
        if command and os.path.basename(command[0]).startswith("test_"):
            entries[command[0]].append((test["name"], command))

    problems = []
    for executable, commands in sorted(entries.items()):
        runs = collections.Counter()
        for _, command in commands:
            runs.update(listed(command))
        for name in listed([executable]):
            if runs[name] != 1:
                problems.append("%s: %s runs in %d entries (%s)" % (
                    os.path.basename(executable), name, runs[name], ", ".join(n for n, _ in commands)))
    if not entries:
        problems.append("no test executables are registered in " + build)
    for problem in problems:
        print(problem)
    print("%d executables checked, %d problems" % (len(entries), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
