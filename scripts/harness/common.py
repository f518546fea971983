# What every part of the harness shares: where the built toy is, the bounds on its start and on its end
# (far above what a loaded machine or a sanitized build with software drawing takes, reached only when
# something is wrong), the screen's size in points, and the one exception a check fails with.
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APP = os.environ.get("GADGET_APP", os.path.join(ROOT, "build", "Gadget.app", "Gadget"))
START_TIMEOUT_S = 60.0
END_TIMEOUT_S = 30.0
SCREEN_POINTS = (320, 480)


class Failure(Exception):
    pass
