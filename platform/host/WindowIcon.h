// The window's icon, as the desktop shows it in a taskbar or a window switcher (_NET_WM_ICON on X11):
// a PNG file of the bundle, read and decoded as the bundle's images are.
#pragma once

#include <string>

struct SDL_Window;

namespace platform::host {

// Gives `window` the icon in the PNG file at `path`. An icon that is missing or cannot be read or decoded
// costs only the icon: one line on the console says why, and the window goes on without one.
void SetWindowIconFromFile(SDL_Window* window, const std::string& path);

} // namespace platform::host
