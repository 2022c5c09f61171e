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
import os
import shutil
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_measure import (FOLD_BUTTON_X, HEIGHT, LOOK_ROW, LOOKS_TAB, STAGE_SIDE, STEPS,  # noqa: E402
                             TOOL_BAR, WIDTH, display_number, drag, main_window, on_test_display,
                             program_env, stop, take_turn, wait_idle, write_show, xdotool)


def focal_placements(document):
    """Every focal's placement as the document holds it."""
    root = ElementTree.parse(document).getroot()
    return [t.get("t") for t in root.iterfind("looks/*/focals/slice/shape/transform")]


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


def main():
    on_test_display(__file__, "QUILLMERE_DRAG_DISPLAY")
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3

    number = display_number()
    home = tempfile.mkdtemp(prefix="quillmere-drag-")
    env = program_env(home, "drag", number)
    turn = take_turn(number)

    program = None
    try:
        document = os.path.join(home, "Documents", "Generated Show.xml")
        write_show(build, document, env)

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
            stop(program, 10)
        shutil.rmtree(home, ignore_errors=True)
        turn.close()


if __name__ == "__main__":
    main()
