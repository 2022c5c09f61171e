"""What the checks of the ctest entries share: reading the entries of a build, and
ending with the problems found."""
import json
import subprocess


def entries(build):
    """The entries ctest registers in the build, as its JSON lists them."""
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True).stdout
    return json.loads(shown)["tests"]


def report(problems, checked, what, build):
    """Prints the problems and a count; the exit status fails on any, or on nothing checked."""
    if not checked:
        problems.append("no %s are registered in %s" % (what, build))
    for problem in problems:
        print(problem)
    print("%d %s checked, %d problems" % (checked, what, len(problems)))
    return 1 if problems else 0
