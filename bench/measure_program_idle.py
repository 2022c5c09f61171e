#!/usr/bin/env python3
"""Starts the built program and measures its start and what it costs at rest.

For each show (the 16 x 8 x 200 show that quillmere_bench writes, and a fresh home
with no output setup, where the stage is empty), per run:
  - the time from the start to the main window mapped (polled with xdotool every 5 ms;
    the framework maps a small window of its own while it makes the main one, which
    does not count), the program's CPU time by then (utime + stime, /proc/<pid>/stat),
    and the time until it is idle after that (its first paint done; the empty stage's
    animation keeps it from being idle, so that figure means little there);
  - at rest, once the start's own work is over (the first autosave included): the
    share of a core the program uses and its context switches a second (voluntary
    and involuntary, summed over its threads from /proc/<pid>/task/*/status; the
    voluntary ones are its wake-ups), over the given number of seconds, with the
    threads that woke most.

Runs on an X server of its own, as the tests do (through tools/on-test-display.sh), or
on the one QUILLMERE_TEST_DISPLAY names; needs xdotool and a Release build. Not part of
the suite:
    bench/measure_program_idle.py [build folder] [runs] [seconds at rest]
Targets: at rest under 0.5 % of a core and under 100 wake-ups a second; the main
window within 1 s of the start on the 16 x 8 x 200 show.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_measure import (TICK, cpu_ticks, display_number, on_test_display, program_env,  # noqa: E402
                             stop, take_turn, wait_idle, write_show)


def cpu_seconds(pid):
    return cpu_ticks(pid) / TICK


def switches_by_thread(pid):
    """{thread name: [voluntary, involuntary]} summed over the threads of that name."""
    found = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        name = status["Name"].strip()
        counts = found.setdefault(name, [0, 0])
        counts[0] += int(status["voluntary_ctxt_switches"])
        counts[1] += int(status["nonvoluntary_ctxt_switches"])
    return found


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main_window_size(pid):
    """The width of the program's widest viewable window, 0 without one."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ".", "getwindowgeometry", "--shell", "%@"],
                           capture_output=True, text=True).stdout
    return max([int(w) for w in re.findall(r"^WIDTH=(\d+)", found, re.M)] or [0])


def start_program(build, env):
    """Starts the program; returns it with the seconds to its main window mapped (a
    window as wide as the display's, not one the framework maps while it makes it),
    the CPU seconds it used by then, and the seconds until it was idle after that."""
    started = time.monotonic()
    program = subprocess.Popen([os.path.join(build, "bin", "Quillmere")], env=env)
    while main_window_size(program.pid) < 1000:
        if time.monotonic() - started > 120 or program.poll() is not None:
            sys.exit("The program's main window did not show.")
        time.sleep(0.005)
    mapped, cpu = time.monotonic() - started, cpu_seconds(program.pid)
    return program, mapped, cpu, wait_idle(program.pid, quiet_ms=300, timeout=60.0) - started


def measure_rest(pid, seconds):
    before_cpu, before = cpu_seconds(pid), switches_by_thread(pid)
    began = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - began
    after_cpu, after = cpu_seconds(pid), switches_by_thread(pid)
    per_thread = {name: [(a - b) / elapsed for a, b in zip(counts, before.get(name, [0, 0]))]
                  for name, counts in after.items()}
    voluntary = sum(c[0] for c in per_thread.values())
    involuntary = sum(c[1] for c in per_thread.values())
    return (after_cpu - before_cpu) / elapsed * 100.0, voluntary, involuntary, per_thread


def fresh_home(build, with_show):
    home = tempfile.mkdtemp(prefix="quillmere-idle-")
    if with_show:
        document = os.path.join(home, "Documents", "Generated Show.xml")
        write_show(build, document, dict(os.environ, HOME=home))
    return home


def main():
    on_test_display(__file__, "QUILLMERE_IDLE_DISPLAY")
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    rest_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0

    number = display_number()
    turn = take_turn(number)

    print(f"{'show':<12}{'window s':>10}{'CPU s':>8}{'idle s':>8}{'rest %':>9}{'wake/s':>9}{'invol/s':>9}"
          f"{'load':>7}  threads waking most (/s)")
    try:
        for show, with_show in (("16x8x200", True), ("empty", False)):
            for run in range(runs):
                home = fresh_home(build, with_show)
                env = program_env(home, "idle", number)
                program = None
                try:
                    program, window_s, window_cpu, idle_s = start_program(build, env)
                    # Past the first autosave and the start-up's own work.
                    time.sleep(4.0)
                    percent, voluntary, involuntary, threads = measure_rest(program.pid, rest_seconds)
                    busiest = sorted(threads.items(), key=lambda t: -t[1][0])[:4]
                    names = ", ".join(f"{n} {c[0]:.0f}" for n, c in busiest if c[0] >= 0.5)
                    print(f"{show:<12}{window_s:>10.2f}{window_cpu:>8.2f}{idle_s:>8.2f}{percent:>9.2f}{voluntary:>9.0f}"
                          f"{involuntary:>9.0f}{load():>7}  {names}", flush=True)
                finally:
                    if program is not None:
                        stop(program, 20)
                    shutil.rmtree(home, ignore_errors=True)
        print("Targets: at rest under 0.5 % of a core and 100 wake-ups a second; "
              "16x8x200's window within 1 s.")
    finally:
        turn.close()


if __name__ == "__main__":
    main()
