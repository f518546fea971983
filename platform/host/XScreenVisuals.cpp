// Lists an X screen's visuals through the X connection SDL opened for the window.
#include "platform/host/XScreenVisuals.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace platform::host {

namespace {

// Deleter for the list XGetVisualInfo returns, so the list is released with XFree on every return
// after the call; unique_ptr skips the deleter when the list is null.
struct XFreeRelease {
    void operator()(XVisualInfo* list) const { XFree(list); }
};

// What SDL makes a window surface's format from: two visuals of one kind give the same format.
auto Kind(const XVisualInfo& visual) {
    return std::make_tuple(visual.depth, visual.c_class, visual.red_mask, visual.green_mask,
                           visual.blue_mask);
}

// Lower sorts first: depth 24 ranks 0, depth 32 ranks 1, any other depth ranks 2. For depths 16,
// 32, 24 and 30, the order after the sort below is 24, 32, 30, 16.
int Preference(const XVisualInfo& visual) {
    return visual.depth == 24 ? 0 : visual.depth == 32 ? 1 : 2;
}

} // namespace

std::optional<XScreenVisuals> ScreenVisualsOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's SDL version filled in first, or it fails.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) {
        return std::nullopt;
    }
    // Only the screen field counts, because the query below uses VisualScreenMask alone.
    XVisualInfo wanted{};
    wanted.screen = XScreenNumberOfScreen(attributes.screen);
    int count = 0;
    const std::unique_ptr<XVisualInfo, XFreeRelease> list(
        XGetVisualInfo(display, VisualScreenMask, &wanted, &count));
    // The name and depth are filled in before the list is checked, so a screen whose visuals Xlib
    // cannot list still yields them with no others.
    XScreenVisuals screen{DisplayString(display), DefaultDepthOfScreen(attributes.screen), {}};
    if (list == nullptr) {
        return screen;
    }
    const XVisualInfo* const begin = list.get();
    const XVisualInfo* const end = begin + count;
    const VisualID own = XVisualIDFromVisual(attributes.visual);
    // Equals end when the window's own visual is not in the list, and then no kind is left out for
    // being the window's own.
    const XVisualInfo* ownInfo =
        std::find_if(begin, end, [own](const XVisualInfo& visual) { return visual.visualid == own; });
    std::vector<const XVisualInfo*> kinds;
    // Keeps the first TrueColor visual of each kind in list order and skips the window's own kind.
    for (const XVisualInfo* visual = begin; visual != end; ++visual) {
        const bool seen = std::any_of(kinds.begin(), kinds.end(), [visual](const XVisualInfo* kind) {
            return Kind(*kind) == Kind(*visual);
        });
        if (visual->c_class == TrueColor && !seen && (ownInfo == end || Kind(*visual) != Kind(*ownInfo))) {
            kinds.push_back(visual);
        }
    }
    // stable_sort keeps list order between kinds of the same preference and depth, such as two
    // 24-bit kinds with different masks.
    std::stable_sort(kinds.begin(), kinds.end(), [](const XVisualInfo* a, const XVisualInfo* b) {
        return std::make_pair(Preference(*a), -a->depth) < std::make_pair(Preference(*b), -b->depth);
    });
    // Only the ids are kept, because the list is freed when the function returns.
    for (const XVisualInfo* kind : kinds) {
        screen.others.push_back(kind->visualid);
    }
    return screen;
}

} // namespace platform::host
