# What the revealed interface must show, judged on a window's Picture: the shell's buttons drawn at their
# frames in the interface file as their images show on the black background (or hidden), the first gadget
# lit in the middle column, black everywhere else.
import json
import os

from .common import APP, SCREEN_POINTS, Failure
from .pictures import read_png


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
                            f"points differ from {buttons[identifier]['images']['normal']} on black")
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
