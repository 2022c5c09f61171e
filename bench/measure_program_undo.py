#!/usr/bin/env python3
"""Measures undo, redo and a rewrite of the output setup in the built program, through
real X input, on generated shows of screens x looks x slices (8 focals a look).

For each show the program is started on it (written by quillmere_bench under a
temporary HOME), the looks panel is opened, and then, several times each:
- a focal dragged, a slice dragged, and a focal hidden by its eye in the looks panel
  (real pointer input through xdotool), each then undone and redone by its keys;
- the setup file rewritten with one slice changed, and with half of them changed.
The keys go through XTEST on one kept connection. Printed per step, as medians:
the time from the key to the end of the program's last busy 10 ms window (a window in
which its threads used more than 1 ms of CPU) before 100 ms without one, and the CPU its
threads used in that time. Also the CPU per pointer step of a focal drag (200 steps 8 ms
apart).

A rewrite is taken in at the setup watcher's next poll, once a second. Its beat is learnt
from the merge of a first rewrite, not counted, and each rewrite is written 50 ms before a
poll, once the program is idle again; the merge starts where the program reads the file,
which its access time shows (the home's file system must keep access times, as "relatime"
does). Printed for a rewrite: the time from that reading to the end of the merge's last
busy 2 ms (2 ms in which the program used more than 0.5 ms of CPU) before 100 ms without
one: the work of taking the file in, from reading it to the views painted; and the CPU its
threads used meanwhile. A rewrite not read within half a second of its write (the beat
drifted) is not counted.

Runs on an X server of its own (through tools/on-test-display.sh), as the tests do; needs
xdotool and a Release build. Not part of the suite:
    bench/measure_program_undo.py [build folder] [samples] [show ...]
Shows default to 1x1x10 10x8x100 16x8x200 20x16x2000.
Targets: undo and redo within 15 ms at 16x8x200 and 100 ms at 20x16x2000; a rewrite of
one slice within 20 ms of CPU at 16x8x200; a drag step within 3 ms of CPU.
"""
import ctypes
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_measure as common  # noqa: E402

TOOL_BAR, SIDE_BAR = common.TOOL_BAR, common.SIDE_BAR
LOOK_ROW, FOCAL_ROW = common.LOOK_ROW, 40
EYE_X = SIDE_BAR + 25 + 12          # the eye, second icon of a focal row
STAGE_CENTRE, STAGE_SIDE = common.STAGE_CENTRE, common.STAGE_SIDE
WIDTH, HEIGHT = common.WIDTH, common.HEIGHT
FOCALS = 8


class Keys:
    """Key presses through XTEST on one connection, kept open."""

    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("No X display.")

    def code(self, name):
        return self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))

    def press(self, key, *modifiers):
        """Presses the modifiers and the key; returns the time the key went out."""
        for m in modifiers:
            self.xtst.XTestFakeKeyEvent(self.display, self.code(m), 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, self.code(key), 1, 0)
        self.x11.XSync(self.display, 0)
        sent = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, self.code(key), 0, 0)
        for m in reversed(modifiers):
            self.xtst.XTestFakeKeyEvent(self.display, self.code(m), 0, 0)
        self.x11.XSync(self.display, 0)
        return sent


def until_idle(pid, since, quiet_ms=100, timeout=60.0):
    """Waits until the program has been idle (no busy 10 ms window) for quiet_ms; returns
    the time from since to the end of its last busy window and the CPU its threads used
    until then, in milliseconds."""
    window, busy_ns = 0.010, 1_000_000
    start_cpu = last = common.cpu_ns(pid)
    last_busy, cpu_at_last_busy = since, start_cpu
    while time.monotonic() - since < timeout:
        time.sleep(window)
        now_cpu, now = common.cpu_ns(pid), time.monotonic()
        if now_cpu - last > busy_ns:
            last_busy, cpu_at_last_busy = now, now_cpu
        last = now_cpu
        if now - last_busy > quiet_ms / 1000.0:
            break
    return (last_busy - since) * 1000.0, (cpu_at_last_busy - start_cpu) / 1e6


POLL, LEAD = 1.0, 0.05      # the setup watcher's beat; a rewrite is written this long before a poll


def merge_after(pid, path, written, timeout=3.0):
    """Waits for the merge of a rewrite written at written: from the program's reading of the
    file (its access time passes its write time, as a file system that keeps access times
    "relatime" shows) until 100 ms in which no 2 ms saw the program use more than 0.5 ms of
    CPU (its timers alone use about a hundredth of a core). Returns the reading, the end of
    the last busy 2 ms and the CPU used from the one to the other in milliseconds; the
    reading is None when the file was not read."""
    window, busy_ns, quiet = 0.002, 500_000, 0.100
    to_monotonic = time.monotonic() - time.time()
    last = common.cpu_ns(pid)
    read = end = None
    cpu_at_read = cpu_at_end = last
    while time.monotonic() - written < timeout:
        time.sleep(window)
        now_cpu, now = common.cpu_ns(pid), time.monotonic()
        if read is None:
            info = os.stat(path)
            if info.st_atime_ns > info.st_mtime_ns:
                read, cpu_at_read = info.st_atime_ns / 1e9 + to_monotonic, last
                end, cpu_at_end = now, now_cpu
        elif now_cpu - last > busy_ns:
            end, cpu_at_end = now, now_cpu
        elif now - end > quiet:
            break
        last = now_cpu
    return read, end, (cpu_at_end - cpu_at_read) / 1e6


def measure_rewrites(pid, path, rewrite, count):
    """Times count rewrites (rewrite(n) writes the n-th, each another than the one before),
    each written LEAD before a poll of the watcher, whose beat the merge of a first rewrite
    shows."""
    rewrite(0)
    beat, _, _ = merge_after(pid, path, time.monotonic())
    if beat is None:
        sys.exit("A rewrite of the setup was not read (its file system must keep access times).")
    samples, n = [], 1
    while len(samples) < count:
        if n > 3 * count:
            sys.exit("The setup watcher's polls keep no beat.")
        time.sleep(1.3)             # past the autosave the last merge started
        common.wait_idle(pid)
        poll = beat + math.ceil((time.monotonic() + LEAD + 0.010 - beat) / POLL) * POLL
        time.sleep(max(0.0, poll - LEAD - time.monotonic()))
        written = time.monotonic()
        rewrite(n)
        seen, end, cpu = merge_after(pid, path, written)
        if seen is None:
            sys.exit("A rewrite of the setup was not taken in.")
        beat = seen
        if seen - written < POLL / 2:
            samples.append(((end - seen) * 1000.0, cpu))
        n += 1                      # else the poll had passed: the beat is learnt again
    return samples


class Show:
    def __init__(self, text):
        self.screens, self.looks, self.slices = (int(part) for part in text.split("x"))
        self.name = text
        self.columns = math.ceil(math.sqrt(self.slices * 2.0))
        self.rows = (self.slices + self.columns - 1) // self.columns

    def zoom(self, window_width):
        """The zoom of the fit the window makes of the show's items."""
        band = WIDTH / FOCALS
        left = min(-band * 0.15, 0.0)
        right = max((FOCALS - 1) * band - band * 0.15 + (self.looks - 1) * 3.0 + band * 1.3, WIDTH)
        factor = STAGE_SIDE // int(round(right - left))
        return window_width / STAGE_SIDE * factor * 0.75

    def point(self, size, x, y):
        """A point of the composition in the window."""
        zoom = self.zoom(size[0])
        centre = (size[0] / 2, TOOL_BAR + (size[1] - TOOL_BAR) / 2)
        return int(centre[0] + (x - WIDTH / 2) * zoom), int(centre[1] + (y - HEIGHT / 2) * zoom)

    def focal(self, size):
        band = WIDTH / FOCALS
        return self.point(size, 3 * band - band * 0.15 + band * 0.65, HEIGHT * 0.02 + HEIGHT * 0.95 / 2)

    def slice(self, size):
        i = self.slices // 2
        cell_w, cell_h = WIDTH / self.columns, HEIGHT / self.rows
        return self.point(size, (i % self.columns + 0.45) * cell_w, (i // self.columns + 0.45) * cell_h)


def drag_by(window, start, dx, pid):
    x, y = start
    common.xdotool("mousemove", "--window", window, x, y)
    time.sleep(0.2)
    steps = ["mousedown", "1"]
    for i in range(1, 11):
        steps += ["mousemove", "--window", window, x + dx * i // 10, y, "sleep", 0.01]
    steps += ["mouseup", "1"]
    common.xdotool(*steps)
    common.wait_idle(pid)


def rewrite_setup(path, original, every, toggle):
    """The setup with every n-th slice renamed and its input area widened, or as it was."""
    if not toggle:
        text = original
    else:
        parts = original.split("<Slice ")
        for n in range(1, len(parts)):
            if (n - 1) % every != 0:
                continue
            part = parts[n]
            name_at = part.find('name="Name" value="')
            end = part.find('"', name_at + 19)
            part = part[:end] + " (new)" + part[end:]
            rect = part.find("<InputRect")
            v = [part.find("<v ", rect)]
            for _ in range(3):
                v.append(part.find("<v ", v[-1] + 1))
            for corner in (2, 1):    # top right, bottom right, from the back
                at = part.find('x="', v[corner]) + 3
                close = part.find('"', at)
                part = part[:at] + repr(float(part[at:close]) + 8.0) + part[close:]
            parts[n] = part
        text = "<Slice ".join(parts)
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def measure_show(build, show, samples, env, home, keys):
    document = os.path.join(home, "Documents", show.name + ".xml")
    common.write_show(build, document, env, show=show.name, stdout=subprocess.DEVNULL)
    setup = os.path.join(home, "Documents", "Resolume Arena", "Preferences", "AdvancedOutput.xml")
    with open(setup) as f:
        original = f.read()

    program = subprocess.Popen([os.path.join(build, "bin", "Quillmere")], env=env)
    results = {}
    try:
        window, size = common.main_window(program.pid, timeout=120.0)
        common.xdotool("mousemove", "--window", window, *common.LOOKS_TAB, "click", "1")
        time.sleep(1.5)
        common.wait_idle(program.pid, quiet_ms=500)
        pid = program.pid

        def undo_and_redo(label, edit):
            for n in range(samples):
                edit(n)
                time.sleep(1.2)          # past the autosave the edit started
                common.wait_idle(pid)
                common.xdotool("windowfocus", "--sync", window)
                for step, modifiers in (("undo", ("Control_L",)), ("redo", ("Control_L", "Shift_L"))):
                    sent = keys.press("z", *modifiers)
                    results.setdefault(f"{step} {label}", []).append(until_idle(pid, sent))
                    time.sleep(1.2)
                    common.wait_idle(pid)

        undo_and_redo("focal drag", lambda n: drag_by(window, show.focal(size), 30 if n % 2 == 0 else -30, pid))
        undo_and_redo("flag (eye)", lambda n: common.xdotool("mousemove", "--window", window, EYE_X,
                                                             TOOL_BAR + LOOK_ROW + FOCAL_ROW // 2, "click", "1"))
        per_step, _ = common.drag(pid, window, show.focal(size), 1)
        results["drag step (CPU)"] = [(0.0, per_step)]

        # The first look's focals lie over every slice: folded away, a slice can be pressed.
        common.xdotool("mousemove", "--window", window, common.FOLD_BUTTON_X, TOOL_BAR + LOOK_ROW // 2, "click", "1")
        time.sleep(1.2)
        common.wait_idle(pid)
        undo_and_redo("slice drag", lambda n: drag_by(window, show.slice(size), 20 if n % 2 == 0 else -20, pid))

        for label, every in (("rewrite, one slice", show.slices), ("rewrite, half the slices", 2)):
            results[label] = measure_rewrites(pid, setup, lambda n: rewrite_setup(setup, original, every, n % 2 == 0),
                                              2 * samples)
    finally:
        common.stop(program, 20)
    return results


def main():
    common.on_test_display(__file__, "QUILLMERE_DRAG_DISPLAY")
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    shows = [Show(text) for text in (sys.argv[3:] or ["1x1x10", "10x8x100", "16x8x200", "20x16x2000"])]

    number = common.display_number()
    home = tempfile.mkdtemp(prefix="quillmere-undo-")
    env = common.program_env(home, "undo", number)
    turn = common.take_turn(number)

    keys = Keys()
    try:
        print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores", flush=True)
        print(f"{'show':<12}{'step':<28}{'to idle ms':>12}{'CPU ms':>10}", flush=True)
        for show in shows:
            for step, values in measure_show(build, show, samples, env, home, keys).items():
                wall = statistics.median(v[0] for v in values)
                cpu = statistics.median(v[1] for v in values)
                print(f"{show.name:<12}{step:<28}{wall:>12.1f}{cpu:>10.1f}", flush=True)
        print(f"load average {os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(home, ignore_errors=True)
        turn.close()


if __name__ == "__main__":
    main()
