"""What the measurements of the built program share: the run on an X server of its own,
the program's home and instance, the turns taken with the suite's program tests, its CPU,
its window, and a focal dragged through real X input."""
import fcntl
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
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


def on_test_display(script, flag):
    """Runs the script again through tools/on-test-display.sh, unless flag (a variable of
    the environment) says this is that run already."""
    if not os.environ.get(flag):
        # Once, around the whole run: never on the caller's desktop.
        wrapper = os.path.join(HERE, os.pardir, "tools", "on-test-display.sh")
        os.environ[flag] = "1"
        os.execv(wrapper, [wrapper, sys.executable, os.path.abspath(script)] + sys.argv[1:])


def display_number():
    return os.environ["DISPLAY"].rpartition(":")[2].partition(".")[0]


def program_env(home, instance, number):
    # A one-instance name of its own, as the tests' programs have: a Quillmere open
    # elsewhere, or one of the tests', neither stops this one nor is handed its start.
    env = dict(os.environ, HOME=home, QUILLMERE_INSTANCE="%s-%d-%s" % (instance, os.getuid(), number))
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"):
        env.pop(name, None)
    return env


def take_turn(number):
    """Waits for the turn with the suite's program tests on this display, through their
    lock file (readable by all, whoever made it; reading is all a lock needs). The turn
    lasts until the returned file is closed."""
    path = "/tmp/quillmere-program-tests-%s.lock" % number
    try:
        fd = os.open(path, os.O_RDONLY)
    except FileNotFoundError:
        fd = os.open(path, os.O_RDONLY | os.O_CREAT, 0o644)
        os.fchmod(fd, 0o644)
    turn = os.fdopen(fd)
    fcntl.flock(turn, fcntl.LOCK_EX)
    return turn


def write_show(build, document, env, show=None, stdout=None):
    """Writes a generated show (the 16 x 8 x 200 one unless show names another) with
    quillmere_bench: the document, and the output setup and preferences of env's HOME."""
    command = [os.path.join(build, "bench", "quillmere_bench"), "--write-show=" + document]
    if show is not None:
        command.append("--show=" + show)
    subprocess.run(command, env=env, check=True, stdout=stdout)


def stop(program, seconds):
    program.terminate()
    try:
        program.wait(seconds)
    except subprocess.TimeoutExpired:
        program.kill()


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
