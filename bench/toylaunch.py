# What the launch benchmarks share: the windowed toy started with its reveal line on, its standard
# output read until a line or a deadline, and a clean end (exit status 0 and nothing on standard error
# after SIGTERM, as scripts/check-exit has it), all on one virtual display.
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APP = os.environ.get("GADGET_APP", os.path.join(ROOT, "build", "Gadget.app", "Gadget"))
REVEAL = re.compile(r"^reveal: ([0-9]+\.[0-9]) ms after the process started$")
REVEAL_TIMEOUT_S = 20.0
EXIT_TIMEOUT_S = 20.0


def on_virtual_display(name):
    """Runs the calling script again under xvfb-run unless it already is, so that every launch shares one
    display and none pays for starting a server. Exits when the toy is not built."""
    if not os.access(APP, os.X_OK):
        sys.exit(f"{name}: {APP} is not built")
    marker = "GADGET_BENCH_DISPLAY"
    if not os.environ.get(marker):
        environment = dict(os.environ, **{marker: "1"})
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, *sys.argv]
        os.execvpe("xvfb-run", command, environment)


def read_until(process, deadline, wanted=None):
    """Reads the toy's standard output until the deadline, or until a line matches `wanted` (the match is
    returned). Reading on keeps the pipe from filling and stalling the toy. None when the output ends
    and the toy exits first."""
    pending = b""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([process.stdout], [], [], left)
        if not ready:
            return None
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            # The output ended; the toy has exited or is about to.
            time.sleep(max(0.0, min(left, 0.1)))
            if process.poll() is not None:
                return None
            continue
        pending += chunk
        *lines, pending = pending.split(b"\n")
        if wanted is not None:
            for line in lines:
                match = wanted.match(line.decode(errors="replace"))
                if match:
                    return match


def launch(name, index, measure):
    """One launch of the toy: measure(process) reads what it wants and returns (figure, failure); then the
    toy is ended by SIGTERM. Returns the figure; exits the bench on a failure or an unclean end."""
    environment = dict(os.environ, GADGET_REPORT_REVEAL="1")
    with tempfile.TemporaryFile() as stderr_file:
        process = subprocess.Popen([APP], stdout=subprocess.PIPE, stderr=stderr_file, env=environment)
        figure, failure = measure(process)
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=EXIT_TIMEOUT_S)
            process.stdout.read()
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            sys.exit(f"{name}: launch {index}: still running {EXIT_TIMEOUT_S:.0f} s after SIGTERM")
        stderr_file.seek(0)
        stderr = stderr_file.read().decode(errors="replace")
    if failure is not None:
        sys.exit(f"{name}: launch {index}: {failure} (exit status {process.returncode}); "
                 f"standard error:\n{stderr}")
    if process.returncode != 0 or stderr:
        sys.exit(f"{name}: launch {index}: exit status {process.returncode} after SIGTERM; "
                 f"standard error:\n{stderr}")
    return figure


def read_reveal(process):
    """The reveal figure in milliseconds, or None when the toy ends or the time runs out first."""
    match = read_until(process, time.monotonic() + REVEAL_TIMEOUT_S, REVEAL)
    return float(match.group(1)) if match else None
