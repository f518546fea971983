# What the windowed checks and the launch benchmarks share: an X server of their own, the toy started with
# its reveal line on and its standard output read for a line until a deadline, its window found by its
# process id, whether the X server shows it, the close button a window manager sends, a window manager
# (openbox), the window sent to the background and back, its end waited for, the sound output's wave file,
# the window's picture from an xwd dump, looked at until it shows what is asked, the bundle's loading
# image, and what the revealed interface must show. Every wait ends at an event or at a bound far above
# what any machine takes; nothing waits a time that stands for an event.
import ctypes
import json
import os
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APP = os.environ.get("GADGET_APP", os.path.join(ROOT, "build", "Gadget.app", "Gadget"))
# The toy's line once the revealed interface has been presented in its window (GADGET_REPORT_REVEAL=1).
REVEAL = re.compile(rb"^reveal: ([0-9]+\.[0-9]) ms after the process started$", re.M)
# Bounds on the toy's start (to its window or its reveal) and on its end after a quit: far above what a
# loaded machine or a sanitized build with software drawing takes, reached only when something is wrong.
START_TIMEOUT_S = 60.0
END_TIMEOUT_S = 30.0
SCREEN_POINTS = (320, 480)


class Failure(Exception):
    pass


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


class Picture:
    """A window's picture in screen points: `rows` of (r, g, b), each channel widened to 8 bits. The window
    shows each screen point as a block of one colour, so one pixel of each block is read."""

    def __init__(self, rows):
        self.rows = rows

    def at(self, x, y):
        return self.rows[y][x]

    def differing(self, other, box=(0, 0) + SCREEN_POINTS, tolerance=24):
        """(points differing by more than `tolerance` in a channel, points) inside box (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = box
        changed = points = 0
        for mine, theirs in zip(self.rows[y0:y1], other.rows[y0:y1]):
            mine, theirs = mine[x0:x1], theirs[x0:x1]
            points += len(mine)
            if mine != theirs:
                changed += sum(any(abs(a - b) > tolerance for a, b in zip(p, q)) for p, q in zip(mine, theirs))
        return changed, points

    def permille_differing(self, other, box=(0, 0) + SCREEN_POINTS):
        changed, points = self.differing(other, box)
        return changed * 1000 // max(points, 1)


class Colours(dict):
    """A pixel value's (r, g, b) of 0 to 255 under the red, green and blue `masks` of a window's visual,
    each value worked out once."""

    def __init__(self, masks):
        super().__init__()
        self.masks = masks

    @staticmethod
    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return (((value & mask) >> shift) * 255 + top // 2) // top

    def __missing__(self, value):
        colour = self[value] = tuple(self.channel(value, mask) for mask in self.masks)
        return colour


def read_xwd(path):
    """The Picture in an xwd dump of a window of 16, 24 or 32 bits a pixel, scaled by a whole number."""
    with open(path, "rb") as dump:
        data = dump.read()
    if len(data) < 100:
        raise Failure(f"{path} is no window dump ({len(data)} bytes)")
    header = struct.unpack(">25I", data[:100])
    size, width, height, order, bits, per_line = header[0], header[4], header[5], header[7], header[11], header[12]
    masks, colours = header[14:17], header[19]
    wide, high = SCREEN_POINTS
    scale = width // wide
    if bits not in (16, 24, 32) or scale < 1 or height < high * scale:
        raise Failure(f"the window dump is {width} x {height} pixels with {bits} bits a pixel")
    pixels = data[size + colours * 12:]
    step = bits // 8
    if len(pixels) < per_line * height:
        raise Failure(f"the window dump holds {len(pixels)} bytes of pixels, not {per_line * height}")
    byte_order = "little" if order == 0 else "big"

    colour_of = Colours(masks)
    # Whole pixels of 16 or 32 bits in this machine's byte order are read as an array; others one by one.
    typecode = {2: "H", 4: "I"}.get(step) if byte_order == sys.byteorder else None
    rows = []
    for y in range(high):
        line = pixels[y * scale * per_line:y * scale * per_line + wide * scale * step]
        if typecode:
            values = memoryview(line).cast(typecode)[::scale]
        else:
            values = [int.from_bytes(line[x:x + step], byte_order) for x in range(0, len(line), scale * step)]
        rows.append(list(map(colour_of.__getitem__, values)))
    return Picture(rows)


def shoot(window, display=None, folder=None):
    """The window's Picture now, as the X server shows it."""
    with tempfile.NamedTemporaryFile(dir=folder, suffix=".xwd") as dump:
        environment = dict(os.environ, DISPLAY=display) if display else None
        taken = subprocess.run(["xwd", "-silent", "-id", str(window), "-out", dump.name], env=environment,
                               capture_output=True, text=True)
        if taken.returncode != 0:
            raise Failure(f"xwd could not dump window {window}: {taken.stderr.strip()}")
        return read_xwd(dump.name)


class Sight:
    """What look() saw: the picture that held, what `until` said of it, the window it was taken of, the
    moment (monotonic) its dump began, and how many dumps were taken in all."""

    def __init__(self, picture, figures, window, taken, shots):
        self.picture, self.figures, self.window, self.taken, self.shots = picture, figures, window, taken, shots


def look(toy, until, what, window=None, timeout=START_TIMEOUT_S, every=0.05, folder=None):
    """Shoots the toy's window until `until(picture)` returns (True, figures); returns that Sight. Between
    dumps the toy's output is read for `every` seconds, leaving the machine to the toy (0: one dump after
    another). With `window` None the toy's window is looked up before each dump, since the toy may make it
    again in another visual. A dump the X server refuses (the window went meanwhile) is one that does not
    hold. Fails with `what` and the last figures when the toy ends or the bound passes first."""
    deadline = time.monotonic() + timeout
    figures, shots = "no window appeared", 0
    while True:
        shown = window if window is not None else toy.window(max(deadline - time.monotonic(), 0))
        if shown is not None:
            taken = time.monotonic()
            shots += 1
            try:
                picture = shoot(shown, toy.display, folder)
            except Failure as failure:
                figures = str(failure)
            else:
                holds, figures = until(picture)
                if holds:
                    return Sight(picture, figures, shown, taken, shots)
        if not toy.pump(time.monotonic() + every):
            raise Failure(f"{what} ({figures}): the toy ended with status {toy.status}")
        if time.monotonic() > deadline:
            raise Failure(f"{what} within {timeout:.0f} s ({figures})")


def at_rest(toy, window, what, timeout=START_TIMEOUT_S, folder=None):
    """The window's picture once two dumps in a row, 50 ms apart, show the same."""
    previous = [None]

    def same(picture):
        alike = previous[0] is not None and picture.rows == previous[0].rows
        previous[0] = picture
        return alike, "still changing"
    return look(toy, same, what, window, timeout, folder=folder).picture


def read_png(path):
    """An 8-bit RGB or RGBA PNG file of the bundle, not interlaced: (width, height, channels, rows of bytes)."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is no PNG file")
    position, compressed, header = 8, b"", None
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    if header is None or header[2] != 8 or header[3] not in (2, 6) or header[6] != 0:
        raise Failure(f"{path} is not an 8-bit RGB or RGBA PNG file without interlacing")
    width, height, channels = header[0], header[1], 3 if header[3] == 2 else 4
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def loading_picture():
    """The bundle's loading image as the window shows it (opaque, one pixel per screen point)."""
    width, height, channels, rows = read_png(os.path.join(os.path.dirname(APP), "loading.png"))
    if (width, height) != SCREEN_POINTS:
        raise Failure(f"loading.png is {width} x {height} pixels, not the screen's 320 x 480")
    return Picture([[tuple(row[x * channels:x * channels + 3]) for x in range(width)] for row in rows])


# The shell's buttons the revealed interface shows (the no-sound one is hidden until the output is muted),
# and where the gadget stands: in the middle column of the screen, its lit core and tip green.
SHOWN_BUTTONS = {"btnInfoDirector": "the information button", "btnDesc": "the help button"}
HIDDEN_BUTTONS = {"btnNoSound": "the no-sound button"}
GADGET_COLUMN = (96, 224)
GADGET_POINTS = ((160, 300), (160, 180))
GADGET_GREEN_POINTS = 200
BLACK = 8


def points_unlike_button(picture, bundle, button):
    """How many points of the interface file's `button` (its entry) in `picture` differ from its normal
    image as drawn on the black background."""
    x0, y0, w, h = (int(v) for v in button["frame"])
    image = button["images"]["normal"]
    width, height, channels, rows = read_png(os.path.join(bundle, image))
    if (width, height) != (w, h):
        raise Failure(f"{image} is {width} x {height} pixels, not its frame's {w} x {h}")
    wrong = 0
    for y in range(h):
        for x in range(w):
            pixel = rows[y][x * channels:x * channels + channels]
            alpha = pixel[3] if channels == 4 else 255
            want = tuple(c * alpha // 255 for c in pixel[:3])
            wrong += any(abs(a - b) > 24 for a, b in zip(picture.at(x0 + x, y0 + y), want))
    return wrong


def interface_problems(picture, bundle=None):
    """What keeps `picture` from being the revealed interface as the bundle's interface file and the first
    gadget make it: the information and help buttons drawn at their frames as their images show on the
    black background, the no-sound button hidden, the gadget lit in the middle column (its pieces at the
    app tests' points, its core and tip green), and black everywhere else. An empty list when it is."""
    bundle = bundle or os.path.dirname(APP)
    with open(os.path.join(bundle, "MainWindow.json")) as file:
        objects = json.load(file)["objects"]
    buttons = {}

    def collect(view):
        for sub in view.get("subviews", ()):
            if sub.get("type") == "button" and sub.get("id"):
                buttons[sub["id"]] = sub
            collect(sub)

    for item in objects:
        collect(item.get("view", item))
    problems = []
    framed = []
    for identifier, name in {**SHOWN_BUTTONS, **HIDDEN_BUTTONS}.items():
        if identifier not in buttons:
            raise Failure(f"the interface file has no button {identifier}")
        x0, y0, w, h = (int(v) for v in buttons[identifier]["frame"])
        framed.append((x0, y0, x0 + w, y0 + h))
        if identifier in HIDDEN_BUTTONS:
            lit = sum(max(picture.at(x, y)) > BLACK for y in range(y0, y0 + h) for x in range(x0, x0 + w))
            if lit:
                problems.append(f"{name} shows ({lit} points lit in its frame {x0}, {y0}, {w} x {h})")
            continue
        wrong = points_unlike_button(picture, bundle, buttons[identifier])
        if wrong * 100 > w * h:
            problems.append(f"{name} is not drawn at its frame {x0}, {y0}, {w} x {h}: {wrong} of {w * h} "
                            f"points differ from {image} on black")
    left, right = GADGET_COLUMN
    wide, high = SCREEN_POINTS
    green = sum(g > r + 40 and g > b + 40 for row in picture.rows for r, g, b in row[left:right])
    dark = [point for point in GADGET_POINTS if max(picture.at(*point)) <= BLACK]
    if green < GADGET_GREEN_POINTS or dark:
        problems.append(f"the gadget is not lit in the middle column: {green} green points (at least "
                        f"{GADGET_GREEN_POINTS} wanted)" + "".join(f", {x}, {y} black" for x, y in dark))
    stray = 0
    for y in range(high):
        for x in range(wide):
            if left <= x < right or any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in framed):
                continue
            stray += max(picture.at(x, y)) > BLACK
    if stray:
        problems.append(f"{stray} points outside the gadget's column and the buttons are not black")
    return problems


# The quit signals at their defaults in the toy, as a desktop starts programs, whatever the harness was
# started with (a shell's background job ignores SIGINT, and the toy keeps an ignored signal ignored).
# Through env, which then runs the toy in its own process: a preexec_fn is not safe where the harness
# starts toys from several threads.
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


# A sound server of the caller's own, for the checks about the desktop's sound server: a private PulseAudio
# with one null sink, its monitor recorded, that a check can stop, continue, kill and start again while the
# toy plays through it.
PULSE_RATE = 48000
PULSE_SINK = "toy"
# How long a pactl command may take on a server that runs: far above what any machine takes.
PACTL_TIMEOUT_S = 30.0


# A server's or recorder's command is run through this: killed when the harness ends in any way (even
# SIGKILL), so that no server, stopped or not, outlives it. No preexec_fn: the harness runs cases on
# threads, where Python code between fork and exec may deadlock.
_DIE_WITH_PARENT = ("setpriv", "--pdeathsig", "KILL", "--")


class SoundServer:
    """A PulseAudio in `folder`: a null sink (PULSE_SINK) at PULSE_RATE, its own socket, runtime, home and
    state folders, no system or user configuration (no default script, an empty daemon configuration, a
    client configuration without autospawn), and no D-Bus; never the user's own server. Each server started
    has its sink's monitor recorded by parec (raw s16le, mono, PULSE_RATE) to a file of its own. It can be
    stopped (SIGSTOP), continued, killed, and started again on the same socket; close() continues and kills
    every process it started."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "native")
        self.runtime = os.path.join(folder, "runtime")
        self.home = os.path.join(folder, "home")
        self.state = os.path.join(folder, "state")
        for made in (self.runtime, self.home, self.state):
            os.makedirs(made, 0o700, exist_ok=True)
        self.client_config = os.path.join(folder, "client.conf")
        with open(self.client_config, "w") as conf:
            conf.write("autospawn = no\n")
        self.daemon_config = os.path.join(folder, "daemon.conf")
        open(self.daemon_config, "w").close()
        # OpenAL Soft's own configuration for the toy: the pulse driver, which must not spawn a server.
        self.alsoft_config = os.path.join(folder, "alsoft.conf")
        with open(self.alsoft_config, "w") as conf:
            conf.write("drivers = pulse\n[pulse]\nspawn-server = false\n")
        self.server = None
        self.recorder = None
        self.recordings = []
        self.log = open(os.path.join(folder, "pulseaudio.log"), "ab")
        try:
            self.start()
        except BaseException:
            self.close()
            raise

    def client_environment(self):
        """What a client of this server is started with: this server's socket and client configuration, and
        none of the harness's session (another server, a D-Bus, a display)."""
        return {"PATH": os.environ.get("PATH", os.defpath), "LANG": "C", "HOME": self.home,
                "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                "PULSE_SERVER": "unix:" + self.socket, "PULSE_CLIENTCONFIG": self.client_config,
                "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.folder, "no-bus")}

    def toy_environment(self, environment):
        """`environment` with the toy's sound through this server only: OpenAL Soft's pulse driver (by its
        variable and by a configuration file, so that no other file's choice applies), libpulse at this
        socket without autospawn, and this server's runtime folder as the session's."""
        environment = dict(environment)
        for name in ("ALSOFT_LOGLEVEL", "PULSE_SINK", "PULSE_PROP", "PULSE_COOKIE", "PIPEWIRE_REMOTE",
                     "PULSE_RUNTIME_PATH"):
            environment.pop(name, None)
        environment.update(ALSOFT_DRIVERS="pulse", ALSOFT_CONF=self.alsoft_config,
                           PULSE_SERVER="unix:" + self.socket, PULSE_CLIENTCONFIG=self.client_config,
                           XDG_RUNTIME_DIR=self.runtime)
        return environment

    def running(self):
        return self.server is not None and self.server.poll() is None

    def start(self):
        """Starts a server on the socket (after a killed one, a new one) and its monitor's recorder; returns
        once the server answers and the recording runs. As root PulseAudio warns and runs."""
        if self.running():
            raise Failure("a sound server already runs on this socket")
        environment = dict(self.client_environment(), PULSE_RUNTIME_PATH=self.runtime,
                           PULSE_STATE_PATH=self.state, PULSE_CONFIG=self.daemon_config)
        del environment["PULSE_SERVER"]
        self.server = subprocess.Popen(
            [*_DIE_WITH_PARENT, "pulseaudio", "-n", "--daemonize=no", "--system=no", "--use-pid-file=no", "--exit-idle-time=-1",
             "--disallow-exit", "--realtime=no", "--high-priority=no", "--log-target=stderr",
             "--log-level=warning",
             f"--load=module-null-sink sink_name={PULSE_SINK} rate={PULSE_RATE}",
             f"--load=module-native-protocol-unix socket={self.socket} auth-anonymous=1 auth-cookie-enabled=0"],
            env=environment, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + START_TIMEOUT_S
        while not self.answers(deadline - time.monotonic()):
            if not self.running():
                raise Failure(f"PulseAudio exited at start with status {self.server.returncode} (its log: "
                              f"{os.path.join(self.folder, 'pulseaudio.log')})")
            if time.monotonic() > deadline:
                raise Failure(f"PulseAudio did not answer within {START_TIMEOUT_S:.0f} s")
            time.sleep(0.02)
        path = os.path.join(self.folder, f"monitor-{len(self.recordings) + 1}.raw")
        self.recordings.append(path)
        with open(path, "wb") as recording:
            self.recorder = subprocess.Popen(
                [*_DIE_WITH_PARENT, "parec", f"--device={PULSE_SINK}.monitor", "--format=s16le", f"--rate={PULSE_RATE}",
                 "--channels=1", "--latency-msec=20", "--raw"],
                env=self.client_environment(), stdin=subprocess.DEVNULL, stdout=recording, stderr=self.log)
        # The null sink plays silence while nothing else plays: the file grows once the recording runs.
        while os.path.getsize(path) == 0:
            if self.recorder.poll() is not None:
                raise Failure(f"parec exited at start with status {self.recorder.returncode}")
            if time.monotonic() > deadline:
                raise Failure(f"parec recorded nothing within {START_TIMEOUT_S:.0f} s")
            time.sleep(0.02)

    def answers(self, timeout):
        """Whether the server answers `pactl info` within `timeout` seconds."""
        try:
            return subprocess.run(["pactl", "info"], env=self.client_environment(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=max(timeout, 0.1)).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def pactl(self, *arguments):
        """Runs pactl on the server; fails with its message when it fails or outlasts PACTL_TIMEOUT_S."""
        try:
            done = subprocess.run(["pactl", *arguments], env=self.client_environment(), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=PACTL_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            raise Failure(f"pactl {' '.join(arguments)} did not finish within {PACTL_TIMEOUT_S:.0f} s")
        if done.returncode != 0:
            raise Failure(f"pactl {' '.join(arguments)} failed: {done.stderr.strip()}")
        return done.stdout

    def stop(self):
        """Stops the server (SIGSTOP): its socket stays, and nothing it serves is answered."""
        self.server.send_signal(signal.SIGSTOP)

    def cont(self):
        if self.running():
            self.server.send_signal(signal.SIGCONT)

    def kill(self):
        """Kills the server, and its recorder, which loses its connection with it."""
        for process in (self.server, self.recorder):
            if process is not None and process.poll() is None:
                process.send_signal(signal.SIGCONT)
                process.kill()
        for process in (self.server, self.recorder):
            if process is not None:
                process.wait()

    def samples(self, index=-1):
        """The recording of the `index`th server started (the last one by default) so far, as signed 16-bit
        samples."""
        with open(self.recordings[index], "rb") as recording:
            data = recording.read()
        return memoryview(data[:len(data) // 2 * 2]).cast("h")

    def close(self):
        self.kill()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def button_shown(picture, identifier, bundle=None):
    """Whether the interface file's button `identifier` shows in `picture`: True when it is drawn at its
    frame as its normal image shows on the black background (but for 1 in 100 points), False when every
    point of its frame is black, None for anything between (a press's look, a fade)."""
    bundle = bundle or os.path.dirname(APP)
    with open(os.path.join(bundle, "MainWindow.json")) as file:
        pending = list(json.load(file)["objects"])
    button = None
    while pending and button is None:
        view = pending.pop()
        view = view.get("view", view)
        for sub in view.get("subviews", ()):
            if sub.get("type") == "button" and sub.get("id") == identifier:
                button = sub
            pending.append(sub)
    if button is None:
        raise Failure(f"the interface file has no button {identifier}")
    x0, y0, w, h = (int(v) for v in button["frame"])
    if all(max(picture.at(x, y)) <= BLACK for y in range(y0, y0 + h) for x in range(x0, x0 + w)):
        return False
    wrong = points_unlike_button(picture, bundle, button)
    return True if wrong * 100 <= w * h else None


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_xlib = None
# Xlib's default handler ends the process on an X error (a window unmapped as it is read, say): this one
# lets the call that caused it fail instead.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)


def _x11():
    global _xlib
    if _xlib is None:
        x = ctypes.cdll.LoadLibrary("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(ctypes.cast(_X_ERROR_HANDLER, ctypes.c_void_p))
        _xlib = x
    return _xlib


def shoot_box(window, box, scale, display=None):
    """The window's picture now inside `box` (x0, y0, x1, y1 in screen points; `scale` window pixels a
    point), as a Picture of the whole screen that is black outside the box: read from the X server at once
    (XGetImage), several times quicker than an xwd dump, for a check that watches the window closely."""
    x = _x11()
    x0, y0, x1, y1 = box
    name = display or os.environ.get("DISPLAY", "")
    connection = x.XOpenDisplay(name.encode())
    if not connection:
        raise Failure(f"cannot open the display {name} to read window {window}")
    try:
        image = x.XGetImage(connection, window, x0 * scale, y0 * scale, (x1 - x0) * scale, (y1 - y0) * scale,
                            0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            raise Failure(f"cannot read {box} of window {window} (not viewable?)")
        try:
            found = image.contents
            masks = found.red_mask, found.green_mask, found.blue_mask

            colour_of = Colours(masks)
            black = [(0, 0, 0)] * SCREEN_POINTS[0]
            rows = [black] * SCREEN_POINTS[1]
            # Pixels of 32 bits in this machine's byte order are read as an array; others one by one.
            whole = found.bits_per_pixel == 32 and found.byte_order == (0 if sys.byteorder == "little" else 1)
            data = memoryview(ctypes.string_at(found.data, found.bytes_per_line * found.height)) if whole else None
            for y in range(y0, y1):
                row = list(black)
                if whole:
                    start = (y - y0) * scale * found.bytes_per_line
                    values = data[start:start + (x1 - x0) * scale * 4].cast("I")[::scale]
                else:
                    values = [x.XGetPixel(image, (point - x0) * scale, (y - y0) * scale) for point in range(x0, x1)]
                row[x0:x1] = map(colour_of.__getitem__, values)
                rows[y] = row
            return Picture(rows)
        finally:
            x.XDestroyImage(image)
    finally:
        x.XCloseDisplay(connection)
