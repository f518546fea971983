// Reads an SDL window's pixels back from the X server, as a user sees them, rather than from SDL's copy
// in the window surface; and the visual the window got. Xlib stays inside the source file.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace testsupport {

// The window's pixel at window coordinates as 0xRRGGBB, each channel widened to 8 bits from what the
// window's visual holds. 0xFF000000 when the window is not on X or the pixel cannot be read.
std::uint32_t XServerPixel(SDL_Window* window, int x, int y);
// The depth of the window's visual; 0 when the window is not on X.
int XWindowDepth(SDL_Window* window);
// Whether the X server shows the window now (it and its parents are mapped); false when it is not on X.
bool XWindowViewable(SDL_Window* window);
// Unmaps or maps the window on the server, as another client (xdotool, a window manager) can, and waits
// until the server has done it; false when it is not on X.
bool XSetWindowMapped(SDL_Window* window, bool mapped);

// The window's _NET_WM_ICON as the X server holds it: width, height, then each pixel as 0xAARRGGBB, for
// every icon it carries; empty when it has none or is not on X.
std::vector<std::uint32_t> XWindowIcon(SDL_Window* window);

} // namespace testsupport
