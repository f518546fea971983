// The host the application runs in: it owns the 320 x 480 screen surface, runs the main loop that
// UIApplicationMain hands it, composes the screen after run-loop passes (through the compose callback
// that the compositor installs) and presents it, and injects input: fingers, the shake. The windowed
// host shows the screen in a desktop window; the headless host keeps it in memory for tests and tools.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UITouch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class UIApplication;
}

namespace platform::host {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 480;

// The screen's pixels: 32-bit premultiplied ARGB words in native byte order, rows top to bottom, no
// padding (the layout of Cairo's ARGB32 image surfaces, so a compositor can draw into it directly).
class ScreenSurface {
public:
    ScreenSurface()
        : pixels(static_cast<std::size_t>(ScreenWidth) * ScreenHeight, 0xFF000000u) {}
    std::uint32_t* Data() { return pixels.data(); }
    const std::uint32_t* Data() const { return pixels.data(); }
    static constexpr int Stride() { return ScreenWidth * 4; }
    // IndexOutOfRangeException outside the screen.
    std::uint32_t Pixel(int x, int y) const;
    void Fill(std::uint32_t argb);
    // Counts the changes of the pixels (Fill counts, and whoever draws into Data calls MarkChanged),
    // so a host presents only a screen that changed.
    std::uint64_t Version() const { return version; }
    void MarkChanged() { ++version; }

private:
    std::vector<std::uint32_t> pixels;
    std::uint64_t version = 0;
};

class Compositor;

class Host {
public:
    using Compose = std::function<void(ScreenSurface& screen)>;

    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    ScreenSurface& Screen() { return screen; }
    // What draws the application into the screen: the host's compositor, composing when something
    // changed, unless replaced (null restores it).
    void SetCompose(Compose compose);
    host::Compositor& ScreenCompositor() { return *compositor; }
    // Composes the screen, and presents it when it changed since it was last presented well; a failed
    // present is tried again at the next call.
    void ComposeAndPresent();

    // Makes this host the one UIApplicationMain runs its main loop in and hands URLs to; the destructor
    // undoes it.
    void Install();

    // Input, on the main thread; points in screen coordinates. Fingers are numbered by the caller.
    void Touch(int finger, UITouchPhase phase, CGPoint point);
    void Shake();

    // Runs the main loop until the application quits (UIApplicationMain calls it).
    virtual void RunMainLoop(UIApplication& application) = 0;

protected:
    // Shows the composed screen (a window); nothing headless. False when it could not be shown.
    virtual bool Present() { return true; }
    // Opens a URL on the desktop; headless it only reports success (the application records it).
    virtual bool OpenURL(const std::string&) { return true; }

private:
    ScreenSurface screen;
    std::unique_ptr<host::Compositor> compositor;
    Compose compose;
    std::uint64_t presentedVersion = ~std::uint64_t{0};
    bool installed = false;
};

} // namespace platform::host
