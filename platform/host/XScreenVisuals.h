// The X screen an SDL window shows on, as the windowed host needs it when SDL cannot draw into the
// window: the display's name and the screen's depth for the message, and the screen's other visuals to
// try a window of. Xlib stays inside this file pair: its macros would clash with names elsewhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform::host {

struct XScreenVisuals {
    std::string display;
    int depth = 0;
    // TrueColor visuals of the screen of other depths or channel layouts than the window's own, one of
    // each kind, the likeliest to work first: 24 bits (8 a channel, no alpha), then 32, then the rest,
    // deeper first.
    std::vector<unsigned long> others;
};

// Null when the window is not on an X display, or Xlib cannot tell.
std::optional<XScreenVisuals> ScreenVisualsOf(SDL_Window* window);

} // namespace platform::host
