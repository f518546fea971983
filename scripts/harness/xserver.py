# An X server of the harness's own (Xvfb), a window manager (openbox) on it, and what a desktop does to a
# window: found by its process id, asked whether it is shown, sent to the background and back, closed by
# its close button. Every wait ends at its event or at a bound far above what any machine takes.
import ctypes
import os
import select
import socket
import subprocess
import time

from .common import START_TIMEOUT_S, Failure


class XServer:
    """An Xvfb of the caller's own, on a display number the server picks itself (no race with other X
    servers starting beside it)."""

    def __init__(self, screen="1280x1024x24", more=()):
        # The socket lose() holds the display number with, closed by kill().
        self.held = None
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten",
                                         "tcp", "-noreset", *more], pass_fds=[write],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + START_TIMEOUT_S
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read], [], [], left)[0]:
                    raise Failure(f"Xvfb with screen {screen} did not start within {START_TIMEOUT_S:.0f} s")
                chunk = os.read(read, 16)
                if not chunk:
                    raise Failure(f"Xvfb with screen {screen} exited at start")
                number += chunk
        except BaseException:
            self.kill()
            raise
        finally:
            os.close(read)
        self.display = ":" + number.decode().strip()

    def lose(self):
        """Kills the server as a crash would, and holds its display number until kill(): its abstract
        socket name is bound again at once, and left unlistened, so that an X server starting meanwhile
        takes another number and a client that connects only now is refused, as by a dead server. Returns
        False when another server took the number in the moment between (the case cannot be judged)."""
        self.process.kill()
        self.process.wait()
        held = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            held.bind(f"\0/tmp/.X11-unix/X{self.display[1:]}")
        except OSError:
            held.close()
            return False
        self.held = held
        return True

    def kill(self):
        """Kills the server, and frees the display number lose() held."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        if self.held is not None:
            self.held.close()
            self.held = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.kill()


class Viewable:
    """Asks the X server whether a window is viewable, over a connection of its own: a round trip, so the
    answer is the server's state now, cheap enough to ask every millisecond."""

    class Attributes(ctypes.Structure):
        # XWindowAttributes as far as map_state; the rest is room for what follows it.
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                    ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                    ("rest", ctypes.c_byte * 256)]

    IS_VIEWABLE = 2

    def __init__(self, display=None):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                ctypes.POINTER(Viewable.Attributes)]
        self.x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window that goes between its look-up and the question is an error to ignore, not to exit on.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        self.x.XSetErrorHandler(ctypes.cast(self.handler, ctypes.c_void_p))
        self.connection = self.x.XOpenDisplay(display.encode() if display else None)
        if not self.connection:
            raise Failure(f"cannot open the display {display or os.environ.get('DISPLAY', '')}")

    def __call__(self, window):
        attributes = Viewable.Attributes()
        if not self.x.XGetWindowAttributes(self.connection, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == Viewable.IS_VIEWABLE

    def close(self):
        if self.connection:
            self.x.XCloseDisplay(self.connection)
            self.connection = None


def window_of(pid, display=None):
    """The first window the process `pid` owns (SDL sets _NET_WM_PID), or None."""
    environment = dict(os.environ, DISPLAY=display) if display else None
    found = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True, text=True,
                           env=environment)
    lines = found.stdout.split()
    return int(lines[0]) if lines else None


def start_window_manager(display=None, config=None):
    """openbox on the display, with its configuration file `config` (its own default when None), once it
    manages the screen (it names itself on the root window); returns the process, for the caller to kill."""
    environment = dict(os.environ, DISPLAY=display) if display else None
    manager = subprocess.Popen(["openbox", "--sm-disable", *(["--config-file", config] if config else [])],
                               env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + START_TIMEOUT_S
    while "window id #" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=environment,
                                              capture_output=True, text=True).stdout:
        if manager.poll() is not None or time.monotonic() > deadline:
            manager.kill()
            manager.wait()
            raise Failure("openbox did not start managing the screen")
        time.sleep(0.02)
    return manager


def window_shown(window, display=None):
    """Whether the X server shows the window: viewable, and not iconic where a window manager minimised it."""
    environment = dict(os.environ, DISPLAY=display) if display else None
    info = subprocess.run(["xwininfo", "-id", str(window)], env=environment, capture_output=True, text=True)
    state = subprocess.run(["xprop", "-id", str(window), "WM_STATE"], env=environment, capture_output=True,
                           text=True)
    return "Map State: IsViewable" in info.stdout and "window state: Iconic" not in state.stdout


def send_window_away(toy, window, minimised, display=None):
    """Sends the toy's window to the background as a desktop does: minimised (xdotool's windowminimize,
    under a window manager) or unmapped (windowunmap, on a bare X server); returns once the X server no
    longer shows it. Fails when it still does at the bound, or when the toy ended meanwhile."""
    environment = dict(os.environ, DISPLAY=display) if display else None
    hide = "windowminimize" if minimised else "windowunmap"
    subprocess.run(["xdotool", hide, str(window)], env=environment, check=True)
    if not toy.pump(time.monotonic() + START_TIMEOUT_S, lambda: not window_shown(window, display), every=0.02):
        raise Failure(f"the toy ended as its window went ({hide})")
    if window_shown(window, display):
        raise Failure(f"the window was still shown {START_TIMEOUT_S:.0f} s after {hide}")


def bring_window_back(window, minimised, display=None):
    """Brings a window sent away by send_window_away back: restored (windowactivate) or mapped again."""
    environment = dict(os.environ, DISPLAY=display) if display else None
    subprocess.run(["xdotool", "windowactivate" if minimised else "windowmap", str(window)], env=environment,
                   check=True)


def close_window(window, display=None):
    """What a window manager sends when the close button is pressed: WM_PROTOCOLS / WM_DELETE_WINDOW."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    connection = x.XOpenDisplay(display.encode() if display else None)
    if not connection:
        raise Failure(f"cannot open the display {display or os.environ.get('DISPLAY', '')} to close the window")
    event = ClientMessage(type=33, window=window, format=32,
                          message_type=x.XInternAtom(connection, b"WM_PROTOCOLS", 0))
    event.data[0] = x.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x.XFlush(connection)
    x.XCloseDisplay(connection)
