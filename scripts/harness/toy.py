# One launch of the toy: started with its reveal line on and its quit signals at their defaults, its
# standard output read as the harness waits, its end seen at once and reaped with its resource use; and
# the state of the wave file its sound output writes under OpenAL Soft's wave driver.
import os
import re
import select
import signal
import struct
import subprocess
import tempfile
import time

from .common import APP, END_TIMEOUT_S, START_TIMEOUT_S, Failure
from .xserver import close_window, window_of

# The toy's line once the revealed interface has been presented in its window (GADGET_REPORT_REVEAL=1).
REVEAL = re.compile(rb"^reveal: ([0-9]+\.[0-9]) ms after the process started$", re.M)

# The quit signals at their defaults in the toy, as a desktop starts programs, whatever the harness was
# started with (a shell's background job ignores SIGINT, and the toy keeps an ignored signal ignored).
# Through env, which then runs the toy in its own process: a preexec_fn is not safe where the harness
# starts toys from several threads.
# What the toy says, once, where its sound output was still opening after its bound on the open: the
# sound starts once the output is ready. A loaded machine may see it at any launch.
LATE_OPEN = (r"^DefaultAudioOutput: the default OpenAL output is not open yet \(.+\); the sound will start when its "
             r"output is ready$")
DEFAULT_QUIT_SIGNALS = ("env", "--default-signal=HUP,INT,TERM")


class Toy:
    """One launch of the toy with its reveal line on. Its standard output, when piped, is read by the
    harness as it waits (so the pipe never fills and stalls the toy); standard error goes to a file. Its
    end is seen at once (a pidfd) and reaped, by this class alone, with its resource use, whose peak
    resident size is kept. `closed` names standard streams (0, 1, 2) the toy starts with closed."""

    def __init__(self, command=None, environment=None, display=None, stdin=subprocess.DEVNULL,
                 stdout=subprocess.PIPE, stderr=None, closed=()):
        environment = dict(os.environ if environment is None else environment, GADGET_REPORT_REVEAL="1")
        if display:
            environment["DISPLAY"] = display
            environment.pop("WAYLAND_DISPLAY", None)
        self.display = environment.get("DISPLAY")
        self.stderr_file = tempfile.TemporaryFile() if stderr is None else None
        # A shell closes them and replaces itself by the toy, so the toy keeps the process.
        closing = ("sh", "-c", "exec " + " ".join(f"{number}<&-" for number in closed) + ' "$0" "$@"') \
            if closed else ()
        self.process = subprocess.Popen([*DEFAULT_QUIT_SIGNALS, *closing, *(command or [APP])], env=environment,
                                        stdin=stdin, stdout=stdout,
                                        stderr=stderr if stderr is not None else self.stderr_file)
        self.started = time.monotonic()
        self.ended = None
        self.peak_kb = 0
        self.stdout = b""
        try:
            self.pidfd = os.pidfd_open(self.process.pid)
        except (AttributeError, OSError):
            self.pidfd = None

    @property
    def pid(self):
        return self.process.pid

    @property
    def status(self):
        return self.process.returncode

    def running(self):
        self.reap()
        return self.process.returncode is None

    def reap(self, block=False):
        if self.process.returncode is not None:
            return
        try:
            pid, status, usage = os.wait4(self.process.pid, 0 if block else os.WNOHANG)
        except ChildProcessError:
            # Only this class reaps the toy (Popen's poll, wait and send_signal are never called on it).
            raise Failure(f"the toy's process {self.process.pid} was reaped by another part of the harness")
        if pid == 0:
            return
        self.ended = time.monotonic()
        self.peak_kb = usage.ru_maxrss
        self.process.returncode = os.waitstatus_to_exitcode(status)
        if self.pidfd is not None:
            os.close(self.pidfd)
            self.pidfd = None

    def pump(self, deadline, until=None, every=None):
        """Reads standard output until `deadline` (monotonic), until the toy ends or until `until()` holds
        (asked after each read, and every `every` seconds when given); returns whether the toy still runs."""
        while True:
            if not self.running():
                self.drain()
                return False
            if until is not None and until():
                return True
            left = deadline - time.monotonic()
            if left <= 0:
                return True
            # Without a pidfd the end is looked for every 20 ms.
            wait = min(left, every or left, left if self.pidfd is not None else 0.02)
            watched = [handle for handle in (self.process.stdout, self.pidfd) if handle is not None]
            if not watched:
                time.sleep(wait)
            elif self.process.stdout in select.select(watched, [], [], wait)[0]:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if chunk:
                    self.stdout += chunk
                else:
                    # The toy closed its output; only its end is left to watch.
                    self.process.stdout.close()
                    self.process.stdout = None

    def drain(self):
        """Takes what the ended toy's output still holds, without waiting for a process that inherited it."""
        if self.process.stdout is None:
            return
        os.set_blocking(self.process.stdout.fileno(), False)
        try:
            while chunk := os.read(self.process.stdout.fileno(), 65536):
                self.stdout += chunk
        except BlockingIOError:
            pass
        self.process.stdout.close()
        self.process.stdout = None

    def line(self, pattern, timeout=START_TIMEOUT_S):
        """The first match of `pattern` (bytes, re.M) in standard output, waited for; None when the toy ends
        or the time runs out first."""
        self.pump(time.monotonic() + timeout, lambda: pattern.search(self.stdout) is not None)
        return pattern.search(self.stdout)

    def reveal(self, timeout=START_TIMEOUT_S):
        """The reveal figure in milliseconds, waited for; None when the toy ends or the time runs out."""
        match = self.line(REVEAL, timeout)
        return float(match.group(1)) if match else None

    def revealed(self):
        return REVEAL.search(self.stdout) is not None

    def window(self, timeout=START_TIMEOUT_S, every=0.02):
        """The toy's window, waited for, looked for every `every` seconds (xdotool takes a few
        milliseconds); None when the toy ends or the time runs out first."""
        found = []

        def appeared():
            if not found:
                window = window_of(self.process.pid, self.display)
                if window is not None:
                    found.append(window)
            return bool(found)

        # The toy's output is read meanwhile.
        self.pump(time.monotonic() + timeout, appeared, every=every)
        return found[0] if found else None

    def quit(self, how, window=None):
        """Asks the toy to quit: "close" (its window's close button, `window` given) or a signal's name.
        Fails when the toy has already ended, with its status."""
        if not self.running():
            raise Failure(f"the toy ended by itself with status {self.status} before {how}")
        if how == "close":
            close_window(window, self.display)
        elif self.pidfd is not None:
            signal.pidfd_send_signal(self.pidfd, getattr(signal, how))
        else:
            # Not reaped yet, so the process id is still the toy's even if it has just ended.
            os.kill(self.process.pid, getattr(signal, how))

    def wait_end(self, timeout=END_TIMEOUT_S):
        """Waits for the toy's end; returns its status, or None when it still runs at the bound."""
        self.pump(time.monotonic() + timeout)
        return self.process.returncode

    def end(self, how="SIGTERM", window=None, timeout=END_TIMEOUT_S):
        """Quits the toy, waits for its end and returns (status, seconds from the quit to the end); a toy
        that still runs at the bound is killed and reported."""
        asked = time.monotonic()
        self.quit(how, window)
        if self.wait_end(timeout) is None:
            self.kill()
            raise Failure(f"still running {timeout:.0f} s after {how}")
        return self.process.returncode, self.ended - asked

    def kill(self):
        if self.running():
            if self.pidfd is not None:
                signal.pidfd_send_signal(self.pidfd, signal.SIGKILL)
            else:
                os.kill(self.process.pid, signal.SIGKILL)
            self.reap(block=True)
        self.drain()

    def stderr_text(self):
        if self.stderr_file is not None:
            self.stderr_file.seek(0)
            return self.stderr_file.read().decode(errors="replace")
        return ""

    def close(self):
        self.kill()
        if self.pidfd is not None:
            os.close(self.pidfd)
            self.pidfd = None
        if self.stderr_file is not None:
            self.stderr_file.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def wave_state(path):
    """OpenAL Soft's wave writer fills in the RIFF and data sizes only when the device closes; an open
    device leaves them 0xFFFFFFFF (or the file empty, before its header), and samples follow the header
    once the device has run. Returns (state, detail): state "missing", "no wave", "open", "empty" (closed
    without samples) or "closed"."""
    try:
        with open(path, "rb") as wave:
            data = wave.read()
    except OSError:
        return "missing", "the toy wrote no sound output"
    if not data:
        # Opened, and ended before its first write.
        return "open", "the sound output was left open before its header was written (an empty file)"
    if len(data) < 44 or data[:4] != b"RIFF":
        return "no wave", f"the sound output is no wave file ({len(data)} bytes)"
    riff_size = struct.unpack("<I", data[4:8])[0]
    if riff_size + 8 != len(data):
        return "open", f"the sound output was left open (RIFF size {riff_size:#x}, file {len(data)} bytes)"
    chunk = data.find(b"data")
    if chunk < 0 or struct.unpack("<I", data[chunk + 4:chunk + 8])[0] == 0:
        return "empty", "the sound output holds no samples"
    return "closed", "the sound output was closed and holds samples"


def wave_samples(path):
    """How many bytes of samples OpenAL Soft's wave writer has written to `path` so far (0 before any)."""
    try:
        with open(path, "rb") as wave:
            head = wave.read(128)
            size = os.fstat(wave.fileno()).st_size
    except OSError:
        return 0
    chunk = head.find(b"data") if head[:4] == b"RIFF" else -1
    return max(size - (chunk + 8), 0) if chunk >= 0 else 0
