# A private Weston for the Wayland checks: its X11 backend in an X server of the caller's (which gives it a
# seat that xdotool drives), the pixman renderer and --debug, so that weston-screenshooter can read the
# picture back and weston-debug can tell where a client's window is, whose it is and its app id.
import os
import re
import shutil
import subprocess
import tempfile
import time

from harness import SCREEN_POINTS, START_TIMEOUT_S, Failure, Picture, read_png

# The output: the toy's window (its 320 x 480 points at scale 1, a title bar above) fits in it beside the
# shell's panel, and it is small enough that its screenshot reads quickly.
OUTPUT_SIZE = (400, 600)
SOCKET = "wayland-gadget"
# A top-level window in weston-debug's scene graph: its client's process, title, app id and where it is.
TOPLEVEL = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), surface ID \d+, top-level window '(.*)' of "
                      r"(.*), 0x[0-9a-f]+\):\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")


class Toplevel:
    """A client's top-level window as Weston places it: its title, app id and box (x0, y0, x1, y1) in the
    output's pixels."""

    def __init__(self, title, app_id, box):
        self.title, self.app_id, self.box = title, app_id, box


class Weston:
    """Weston on the X display `display`, on a runtime folder of its own (mode 0700), which it is told of
    by XDG_RUNTIME_DIR as its clients are; ready once it answers weston-debug."""

    def __init__(self, display):
        self.display = display
        self.runtime = tempfile.mkdtemp(prefix="weston.")
        os.chmod(self.runtime, 0o700)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w+")
        width, height = OUTPUT_SIZE
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--debug", "--idle-time=0",
             f"--socket={SOCKET}", f"--width={width}", f"--height={height}"],
            env=dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=self.runtime), stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + START_TIMEOUT_S
            while self.debug("scene-graph") is None:
                if self.process.poll() is not None:
                    raise Failure(f"weston exited at start with status {self.process.returncode}: "
                                  + self.log_text()[-2000:])
                if time.monotonic() > deadline:
                    raise Failure(f"weston did not answer within {START_TIMEOUT_S:.0f} s")
                time.sleep(0.02)
            self.window = self.x_window()
        except BaseException:
            self.kill()
            raise

    def environment(self, base=None):
        """A client's environment: this Weston's display and runtime folder, and no X display."""
        environment = dict(os.environ if base is None else base, WAYLAND_DISPLAY=SOCKET,
                           XDG_RUNTIME_DIR=self.runtime)
        environment.pop("DISPLAY", None)
        return environment

    def debug(self, scope):
        """What weston-debug prints of `scope` (a scope that dumps once and ends), or None while Weston does
        not answer."""
        try:
            shown = subprocess.run(["weston-debug", scope], env=self.environment(), capture_output=True,
                                   text=True, timeout=START_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            return None
        return shown.stdout if shown.returncode == 0 and shown.stdout else None

    def x_window(self):
        """Weston's output window on the X display, in whose pixels the output's are."""
        found = subprocess.run(["xdotool", "search", "--class", "^Weston Compositor$"],
                               env=dict(os.environ, DISPLAY=self.display), capture_output=True, text=True)
        if not found.stdout.split():
            raise Failure("weston's output window is not on its X display")
        return int(found.stdout.split()[0])

    def toplevel(self, pid):
        """The top-level window of the process `pid` as Weston shows it now, or None."""
        scene = self.debug("scene-graph") or ""
        for match in TOPLEVEL.finditer(scene):
            if int(match.group(1)) == pid:
                return Toplevel(match.group(2), match.group(3), tuple(int(v) for v in match.groups()[3:]))
        return None

    def shoot(self, box):
        """The Picture of the output's pixels in `box` (x0, y0, x1, y1, the screen's size), as
        weston-screenshooter reads them back."""
        folder = tempfile.mkdtemp(dir=self.runtime, prefix="shot.")
        try:
            taken = subprocess.run(["weston-screenshooter"], cwd=folder, env=self.environment(),
                                   capture_output=True, text=True, timeout=START_TIMEOUT_S)
            shots = os.listdir(folder)
            if taken.returncode != 0 or len(shots) != 1:
                raise Failure(f"weston-screenshooter took no screenshot (status {taken.returncode}): "
                              f"{taken.stderr.strip()}")
            width, height, channels, rows = read_png(os.path.join(folder, shots[0]))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        x0, y0, x1, y1 = box
        if (x1 - x0, y1 - y0) != SCREEN_POINTS or x0 < 0 or y0 < 0 or x1 > width or y1 > height:
            raise Failure(f"the window's box {box} is not the screen's size inside the {width} x {height} output")
        return Picture([[tuple(row[x * channels:x * channels + 3]) for x in range(x0, x1)] for row in rows[y0:y1]])

    def pointer(self, *steps):
        """xdotool's steps (mousemove x y, mousedown 1, ...) on the output, in its pixels."""
        command = ["xdotool"]
        for step in steps:
            if step[0] == "mousemove":
                command += ["mousemove", "--window", str(self.window), str(step[1]), str(step[2])]
            else:
                command += list(step)
        subprocess.run(command, env=dict(os.environ, DISPLAY=self.display), check=True)

    def log_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def kill(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(START_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.kill()
