# The desktop checks' and the launch benchmarks' harness: an X server and a window manager of their own
# (xserver), the toy's process (toy), its window's pictures (pictures) and what its interface must show
# (interface), a sound server and its recording (sound, recording), what this machine allows (machine) and
# the case runner (runner). The names most checks use are gathered here as well.
from .common import APP, END_TIMEOUT_S, ROOT, SCREEN_POINTS, START_TIMEOUT_S, Failure  # noqa: F401
from .interface import (BLACK, GADGET_COLUMN, GADGET_GREEN_POINTS, GADGET_POINTS, HIDDEN_BUTTONS,  # noqa: F401
                        SHOWN_BUTTONS, button_shown, interface_problems, points_unlike_button)
from .pictures import (Colours, Picture, Sight, at_rest, loading_picture, look, read_png, read_xwd,  # noqa: F401
                       shoot, shoot_box)
from .sound import PACTL_TIMEOUT_S, PULSE_RATE, PULSE_SINK, PipeWireServer, SoundServer  # noqa: F401
from .toy import DEFAULT_QUIT_SIGNALS, LATE_OPEN, REVEAL, Toy, wave_samples, wave_state  # noqa: F401
from .xserver import (Viewable, XServer, bring_window_back, close_window, send_window_away,  # noqa: F401
                      start_window_manager, window_of, window_shown)
