// Window pixels through SDL's own X connection, so that they come after everything SDL sent.
#include "tests/support/XServerPixels.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <bit>

namespace testsupport {

namespace {

// The display, window and attributes that Find fills in together; each public function builds its
// own, so nothing is shared between calls.
struct XWindow {
    Display* display = nullptr;
    Window window = 0;
    XWindowAttributes attributes{};
};

// Takes SDL's own display connection and window id from its window-manager info, so requests go
// through the same connection SDL drew on; false when SDL is not on X11 or the attributes cannot
// be read.
bool Find(SDL_Window* sdlWindow, XWindow& found) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    found.display = info.info.x11.display;
    found.window = info.info.x11.window;
    return XGetWindowAttributes(found.display, found.window, &found.attributes) != 0;
}

std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    // Shifting the mask down gives the channel's largest value, e.g. 0xF800 gives 31.
    const unsigned long top = mask >> std::countr_zero(mask);
    // Widens a channel to 0–255 with rounding: with mask 0xF800 and 16 in those bits,
    // (16*255+15)/31 = 132.
    return static_cast<std::uint32_t>((((pixel & mask) >> std::countr_zero(mask)) * 255 + top / 2) / top);
}

} // namespace

std::uint32_t XServerPixel(SDL_Window* sdlWindow, int x, int y) {
    XWindow found;
    if (!Find(sdlWindow, found)) {
        return 0xFF000000u;
    }
    // A 1×1 ZPixmap read of every plane, so XGetPixel gives the raw value that the visual's masks
    // split.
    XImage* image = XGetImage(found.display, found.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0xFF000000u;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const Visual* visual = found.attributes.visual;
    return (Channel(pixel, visual->red_mask) << 16) | (Channel(pixel, visual->green_mask) << 8) |
           Channel(pixel, visual->blue_mask);
}

int XWindowDepth(SDL_Window* sdlWindow) {
    XWindow found;
    return Find(sdlWindow, found) ? found.attributes.depth : 0;
}

bool XWindowViewable(SDL_Window* sdlWindow) {
    XWindow found;
    return Find(sdlWindow, found) && found.attributes.map_state == IsViewable;
}

bool XSetWindowMapped(SDL_Window* sdlWindow, bool mapped) {
    XWindow found;
    if (!Find(sdlWindow, found)) {
        return false;
    }
    if (mapped) {
        XMapWindow(found.display, found.window);
    } else {
        XUnmapWindow(found.display, found.window);
    }
    // Blocks until the server has handled the map or unmap, so a check right after sees the new
    // state.
    XSync(found.display, False);
    return true;
}

std::vector<std::uint32_t> XWindowIcon(SDL_Window* sdlWindow) {
    XWindow found;
    std::vector<std::uint32_t> words;
    if (!Find(sdlWindow, found)) {
        return words;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // With False the atom is created if the server lacks it, and the property read then finds
    // nothing.
    const Atom icon = XInternAtom(found.display, "_NET_WM_ICON", False);
    // Up to 1 M words: far more than any icon a test gives a window.
    if (XGetWindowProperty(found.display, found.window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        // count is the number of 32-bit items; each long is cut down to 32 bits.
        words.assign(items, items + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return words;
}

} // namespace testsupport
