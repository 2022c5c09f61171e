#!/usr/bin/env python3
"""Fails unless the ctest entries of every test executable together run each of its
tests exactly once: a test that no entry's filter selects would never run, and
nothing else would notice."""
import collections
import os
import subprocess
import sys

from ctest_entries import entries, report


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
    executables = collections.defaultdict(list)
    for test in entries(build):
        command = test.get("command") or []
        if command and os.path.basename(command[0]).startswith("test_"):
            executables[command[0]].append((test["name"], command))

    problems = []
    for executable, commands in sorted(executables.items()):
        runs = collections.Counter()
        for _, command in commands:
            runs.update(listed(command))
        for name in listed([executable]):
            if runs[name] != 1:
                problems.append("%s: %s runs in %d entries (%s)" % (
                    os.path.basename(executable), name, runs[name], ", ".join(n for n, _ in commands)))
    return report(problems, len(executables), "test executables", build)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
