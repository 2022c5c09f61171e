#!/usr/bin/env python3
"""Drags one focal of the 16 x 8 x 200 show in the built program through real X
input and prints what each pointer step costs the program.

The show (its output setup and a document the preferences name as the last one)
is written under a temporary HOME by quillmere_bench, the program is started on it,
the looks panel is opened and one focal is dragged by 200 pointer steps sent 8 ms
apart by one xdotool process. Printed per run: the program's CPU time per pointer
step (utime + stime from /proc/<pid>/stat, from before the first step until it is
idle again) and how long after the last step it went idle (its CPU time, summed
over its threads, no longer grows by more than a tenth of the time passing).
First with the other looks folded, as the program leaves them, then with every
look open.

Runs on an X server of its own, as the tests do (through tools/on-test-display.sh), or
on the one QUILLMERE_TEST_DISPLAY names; needs xdotool and a Release build. Not part of
the suite:
    bench/measure_program_drag.py [build folder] [runs]
Targets: at most 3 ms of CPU per step with the other looks folded, idle within 0.1 s.
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

STEPS = 200
STEP_SECONDS = 0.008
TICK = os.sysconf("SC_CLK_TCK")

# The window's layout (main component, side bar, looks panel, zoom to fit).
TOOL_BAR, SIDE_BAR, TAB = 50, 120, 50
LOOKS_TAB = (SIDE_BAR // 2, TOOL_BAR + 3 * TAB + TAB // 2)
LOOK_ROW = 50
FOLD_BUTTON_X = SIDE_BAR + 195     # inside the fold icon of a look row, scroll bar or not
STAGE_CENTRE, STAGE_SIDE = 46340, 92680
WIDTH, HEIGHT = 1920, 1080         # the generated composition


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])          # utime, stime


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def wait_idle(pid, quiet_ms=150, timeout=30.0):
    """Waits until the program stops working: no 10 ms stretch in which it used more
    than 1 ms of CPU (a tenth: its timers alone use about a hundredth) for quiet_ms.
    Returns the end of the last busy stretch."""
    window, busy_ns = 0.010, 1_000_000
    last_busy, last = time.monotonic(), cpu_ns(pid)
    start = last_busy
    while time.monotonic() - start < timeout:
        time.sleep(window)
        now_cpu, now = cpu_ns(pid), time.monotonic()
        if now_cpu - last > busy_ns:
            last_busy = now
        last = now_cpu
        if now - last_busy > quiet_ms / 1000.0:
            return last_busy
    return last_busy


def focal_placements(document):
    """Every focal's placement as the document holds it."""
    root = ElementTree.parse(document).getroot()
    return [t.get("t") for t in root.iterfind("looks/*/focals/slice/shape/transform")]


def main_window(pid, timeout=30.0):
    """The program's largest window, once it has settled: it may make its window
    again while it starts."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        wait_idle(pid, quiet_ms=500)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True).stdout.split()
        best = None
        for window in found:
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                      capture_output=True, text=True)
            if geometry.returncode != 0:
                continue
            size = dict(line.split("=") for line in geometry.stdout.split())
            area = (int(size["WIDTH"]), int(size["HEIGHT"]))
            if best is None or area[0] * area[1] > best[1][0] * best[1][1]:
                best = (window, area)
        if best is not None and best[1][0] > 200:
            return best
        time.sleep(0.2)
    sys.exit("The program's window did not show.")


def focal_point(window_width, window_height):
    """Middle of the fourth focal of the first look, in the window."""
    band = WIDTH / 8
    left = min(-band * 0.15, 0.0)
    right = max(7 * band - band * 0.15 + 15 * 3.0 + band * 1.3, WIDTH)
    factor = STAGE_SIDE // int(round(right - left))
    zoom = window_width / STAGE_SIDE * factor * 0.75
    focal_x = 3 * band - band * 0.15 + band * 0.65 - WIDTH / 2
    focal_y = HEIGHT * 0.02 + HEIGHT * 0.95 / 2 - HEIGHT / 2
    view_centre = (window_width / 2, TOOL_BAR + (window_height - TOOL_BAR) / 2)
    return int(view_centre[0] + focal_x * zoom), int(view_centre[1] + focal_y * zoom)


def drag(pid, window, start, direction):
    """One drag from start; returns the CPU per step and the idle time after it."""
    x, y = start
    xdotool("mousemove", "--window", window, x, y)
    time.sleep(0.3)
    xdotool("mousedown", "1")
    wait_idle(pid)

    steps = []
    for i in range(1, STEPS + 1):
        steps += ["mousemove", "--window", window, x + direction * i, y, "sleep", STEP_SECONDS]
    before_ticks = cpu_ticks(pid)
    subprocess.run(["xdotool", *map(str, steps)], check=True)
    last_step = time.monotonic()
    idle_at = wait_idle(pid)
    after_ticks = cpu_ticks(pid)

    xdotool("mouseup", "1")
    wait_idle(pid)
    per_step_ms = (after_ticks - before_ticks) * 1000.0 / TICK / STEPS
    return per_step_ms, max(0.0, idle_at - last_step)


def main():
    if not os.environ.get("QUILLMERE_DRAG_DISPLAY"):
        # Once, around the whole run: never on the caller's desktop.
        here = os.path.dirname(os.path.abspath(__file__))
        wrapper = os.path.join(here, os.pardir, "tools", "on-test-display.sh")
        os.environ["QUILLMERE_DRAG_DISPLAY"] = "1"
        os.execv(wrapper, [wrapper, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3

    number = os.environ["DISPLAY"].rpartition(":")[2].partition(".")[0]
    home = tempfile.mkdtemp(prefix="quillmere-drag-")
    # A one-instance name of its own, as the tests' programs have: a Quillmere open
    # elsewhere, or one of the tests', neither stops this one nor is handed its start.
    env = dict(os.environ, HOME=home, QUILLMERE_INSTANCE="drag-%d-%s" % (os.getuid(), number))
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"):
        env.pop(name, None)

    # Takes turns with the suite's program tests on this display, through their lock file
    # (readable by all, whoever made it; reading is all a lock needs).
    path = "/tmp/quillmere-program-tests-%s.lock" % number
    try:
        fd = os.open(path, os.O_RDONLY)
    except FileNotFoundError:
        fd = os.open(path, os.O_RDONLY | os.O_CREAT, 0o644)
        os.fchmod(fd, 0o644)
    turn = os.fdopen(fd)
    fcntl.flock(turn, fcntl.LOCK_EX)

    program = None
    try:
        document = os.path.join(home, "Documents", "Generated Show.xml")
        subprocess.run([os.path.join(build, "bench", "quillmere_bench"), "--write-show=" + document], env=env, check=True)

        program = subprocess.Popen([os.path.join(build, "bin", "Quillmere")], env=env)
        window, size = main_window(program.pid)
        start = focal_point(*size)

        xdotool("mousemove", "--window", window, *LOOKS_TAB, "click", "1")
        # Past the first autosave and the start-up's own work.
        time.sleep(1.5)
        wait_idle(program.pid, quiet_ms=500)

        print(f"{'looks':<22}{'CPU ms / step':>15}{'idle after s':>15}")
        for label in ("others folded", "all open"):
            if label == "all open":
                # Fold the first look, then open every look from the last up, so
                # that the rows above the one clicked stay where they are.
                for look in [0] + list(range(15, -1, -1)):
                    xdotool("mousemove", "--window", window, FOLD_BUTTON_X,
                            TOOL_BAR + look * LOOK_ROW + LOOK_ROW // 2, "click", "1")
                    wait_idle(program.pid)
            for run in range(runs):
                placements = focal_placements(document)
                # Back and forth, so that each drag starts on the focal where the last one left it.
                direction = 1 if run % 2 == 0 else -1
                from_point = start if direction > 0 else (start[0] + STEPS, start[1])
                per_step, idle = drag(program.pid, window, from_point, direction)
                print(f"{label:<22}{per_step:>15.2f}{idle:>15.3f}", flush=True)
                # The drag moved a focal: its placement reached the document.
                time.sleep(1.5)
                wait_idle(program.pid)
                if focal_placements(document) == placements:
                    sys.exit("The drag moved no focal: the press missed it.")
        print("Targets: with the other looks folded, at most 3 ms of CPU per step and idle within 0.1 s.")
    finally:
        if program is not None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
        shutil.rmtree(home, ignore_errors=True)
        turn.close()


if __name__ == "__main__":
    main()
