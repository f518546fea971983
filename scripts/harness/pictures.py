# Pictures of the toy's window in screen points: read from an xwd dump or straight from the X server
# (XGetImage), compared point by point, looked at until they show what is asked; and the bundle's PNG
# files, decoded by pypng (the loading image as the window shows it).
import ctypes
import os
import struct
import subprocess
import sys
import tempfile
import time

import png

from .common import APP, SCREEN_POINTS, START_TIMEOUT_S, Failure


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
    """An 8-bit RGB or RGBA PNG file of the bundle: (width, height, channels, rows of bytes)."""
    try:
        width, height, rows, info = png.Reader(filename=path).read()
        if info["bitdepth"] != 8 or info["planes"] not in (3, 4) or info.get("palette"):
            raise Failure(f"{path} is not an 8-bit RGB or RGBA PNG file")
        return width, height, info["planes"], [bytes(row) for row in rows]
    except (png.Error, OSError) as error:
        raise Failure(f"{path} is no PNG file that can be read: {error}")


def loading_picture():
    """The bundle's loading image as the window shows it (opaque, one pixel per screen point)."""
    width, height, channels, rows = read_png(os.path.join(os.path.dirname(APP), "loading.png"))
    if (width, height) != SCREEN_POINTS:
        raise Failure(f"loading.png is {width} x {height} pixels, not the screen's 320 x 480")
    return Picture([[tuple(row[x * channels:x * channels + 3]) for x in range(width)] for row in rows])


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
