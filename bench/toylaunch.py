# What the launch benchmarks share, from the harness (scripts/harness): one X server of their own for every
# launch (so that none pays for starting a server), the windowed toy started with its reveal line on and its
# standard output read until a line or a deadline, and a clean end (exit status 0 and nothing on standard
# error after SIGTERM, as scripts/check-exit has it).
import atexit
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts"))
import harness as th  # noqa: E402

REVEAL_TIMEOUT_S = th.START_TIMEOUT_S


def on_virtual_display(name):
    """Starts the X server every launch shares and makes it DISPLAY; returns it. Exits when the toy is not
    built."""
    if not os.access(th.APP, os.X_OK):
        sys.exit(f"{name}: {th.APP} is not built")
    server = th.XServer("1280x1024x24")
    atexit.register(server.kill)
    os.environ["DISPLAY"] = server.display
    os.environ.pop("WAYLAND_DISPLAY", None)
    return server


def launch(name, index, measure):
    """One launch of the toy: measure(toy) reads what it wants and returns (figure, failure); then the toy
    is ended by SIGTERM. Returns the figure; exits the bench on a failure or an unclean end."""
    with th.Toy() as toy:
        figure, failure = measure(toy)
        try:
            toy.end("SIGTERM")
        except th.Failure as end_failure:
            # The toy ended before its quit, or did not end after it.
            failure = (f"{failure}; " if failure else "") + str(end_failure)
        stderr = toy.stderr_text()
    if failure is not None:
        sys.exit(f"{name}: launch {index}: {failure} (exit status {toy.status}); standard error:\n{stderr}")
    if toy.status != 0 or stderr:
        sys.exit(f"{name}: launch {index}: exit status {toy.status} after SIGTERM; standard error:\n{stderr}")
    return figure


def read_reveal(toy):
    """The reveal figure in milliseconds, or None when the toy ends or the time runs out first."""
    return toy.reveal(REVEAL_TIMEOUT_S)
