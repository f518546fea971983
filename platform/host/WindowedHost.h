// The windowed host: an SDL2 window showing the screen, scaled by the largest whole factor that fits
// the desktop, presented in software (the window surface) so that no GL context is made here and the
// engine's stays current on the main thread. The left mouse button is the finger; keys stand for the
// phone's hardware: S shakes, Up/Down or +/- change the hardware output volume (the desktop's where a
// sound server answers), M mutes. Closing the window, or a quit signal (QuitSignals.h), ends the run
// loop. The window is mapped with its first picture. Minimised or hidden, the application is in the
// background, as on the phone: a finger down is cancelled, no timer fires and nothing is composed, while
// the work other threads hand to the main thread still runs; back, it is sent
// applicationDidBecomeActive: and shows the whole picture again.
#pragma once

#include "platform/audiotoolbox/HardwareVolume.h"
#include "platform/host/Host.h"
#include "platform/system/Errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace platform::host {

// No display to show the window on: SDL could not open one, or it could only fall back to one of its
// video drivers that show nothing (offscreen, dummy, ...) and the user did not ask for that driver with
// SDL_VIDEODRIVER, or the display it opened cannot show the window. The message says which display and
// why, without a source prefix, for the program to print after its name; the advice says what the user
// can do where the toy is (no display at all, or a display that cannot show it).
class DisplayUnavailableException : public Exception {
public:
    static constexpr const char* NoDisplayAdvice = "run it on a desktop, or under xvfb-run";

    explicit DisplayUnavailableException(const std::string& message, std::string advice = NoDisplayAdvice)
        : Exception(message)
        , advice(std::move(advice)) {}
    const std::string& Advice() const noexcept { return advice; }

private:
    std::string advice;
};

class WindowedHost : public Host {
public:
    // SDL subsystems, quit in the reverse order of their start when their owner goes. Move-only; the
    // moved-from owner quits nothing.
    class Subsystems {
    public:
        Subsystems() = default;
        ~Subsystems();
        Subsystems(Subsystems&& other) noexcept = default;
        Subsystems& operator=(Subsystems&& other) = delete;
        Subsystems(const Subsystems&) = delete;
        Subsystems& operator=(const Subsystems&) = delete;
        // SDL_InitSubSystem; false, with SDL's error set, when it fails.
        bool Start(std::uint32_t flags);

    private:
        std::vector<std::uint32_t> started;
    };

    // The host's first step: SDL's settings and its event subsystem, which loads the libraries SDL needs
    // (D-Bus); no display yet. platform::Exception when SDL cannot start.
    static Subsystems StartEvents();
    // The window's class (WM_CLASS on X11, the application id on Wayland), which the desktop entry that
    // starts the program names as its StartupWMClass, so that a taskbar groups the window with its
    // launcher. SDL reads it from the environment when the video subsystem starts: call this before,
    // and before any other thread starts, as the environment is no place to write beside threads that
    // read it. A class the user set in SDL's variables stays theirs.
    static void ChooseWindowClass(const std::string& name);

    // The second: opens the display and the window titled `title`, with the icon in the PNG file at
    // `iconPath` (none when empty), taking over the events started before (or starting them).
    // DisplayUnavailableException without a real display, or when SDL cannot draw into a window on it: on
    // an X screen whose default visual it cannot draw into, the window gets another visual of that screen
    // that SDL can, if there is one. platform::Exception when the window cannot be made; an icon that
    // cannot be loaded is only a line on the console.
    explicit WindowedHost(const std::string& title, Subsystems events = StartEvents(),
                          const std::string& iconPath = {});
    ~WindowedHost() override;

    // Runs on the real clock, sleeping until the next timer, event or work for the main thread; the
    // first picture, as the launch left the screen, is shown before the first pass. A first present that
    // cannot get the window's surface or blit into it raises platform::Exception naming the SDL call and
    // SDL's error: the window would never be seen.
    void RunMainLoop(UIApplication& application) override;
    // Handles the waiting window events, runs one pass of the main run loop and composes; no waiting. In
    // the background the pass runs only the work queued for the main thread, and nothing is composed.
    // Returns false once the window was closed or a quit signal arrived.
    bool RunOnce(UIApplication& application);
    // The window is minimised or hidden: the application is in the background.
    bool InBackground() const { return hidden; }

    int Scale() const { return scale; }
    std::uint32_t WindowId() const;
    // The window's pixel at window coordinates as 0xRRGGBB, read back from the window surface.
    std::uint32_t WindowPixel(int x, int y) const;
    // Step of a volume key.
    static constexpr float VolumeStep = HardwareVolume::KeyStep;

protected:
    bool Present() override;
    bool OpenURL(const std::string& url) override;

private:
    // Makes the window, hidden, in place of any made before; false, with SDL's error set, when it fails.
    bool MakeWindow(const std::string& title);
    // Why the window's surface cannot show the screen; empty when it can.
    std::string SurfaceProblem() const;
    // Makes the window again with each other visual of its X screen until SDL can draw into one: empty
    // then, else the message saying why no window can show the screen, given why the first one cannot.
    std::string MakeWindowOfAnotherVisual(const std::string& title, const std::string& problem);
    void Handle(const SDL_Event& event, UIApplication& application);
    void CancelFinger();
    void ToBackground();
    void ToForeground(UIApplication& application);
    CGPoint ToScreen(int x, int y) const;
    // Blits the rows of the screen that differ from what the window shows into the window surface and
    // shows them; the SDL call that failed, or null. A screen that looks as it did costs nothing.
    const char* CopyScreenToWindow();
    // Whether this pass asks SDL for its events: always, except on an X display at rest, where SDL's look
    // costs a dozen reads of the connection; there only when an event may be waiting.
    bool EventsMayWait();
    // On an X display, shown: sleeps until the connection has something to read, the run loop's wake hook
    // fires or the wait is over. Returns false where SDL's own wait must be used.
    bool WaitOnDisplay(std::int64_t wait);

    struct WindowRelease {
        void operator()(SDL_Window* window) const;
    };
    // Before the window: it is destroyed before the subsystems quit, also when the constructor fails.
    Subsystems subsystems;
    struct SurfaceRelease {
        void operator()(SDL_Surface* surface) const;
    };
    std::unique_ptr<SDL_Window, WindowRelease> window;
    int scale = 1;
    bool fingerDown = false;
    CGPoint lastPoint;
    bool closed = false;
    // The window has been mapped (by the first present), and is minimised or hidden since.
    bool mapped = false;
    bool hidden = false;
    // A present has failed and none has succeeded since; the failure was reported on the console.
    bool presentFailing = false;
    // The screen as the window surface shows it, and that surface: empty (and null) until it must be
    // shown whole again, after an exposure or a failed present.
    std::vector<std::uint32_t> shown;
    const SDL_Surface* shownSurface = nullptr;
    // The X connection SDL opened for the window (an Xlib Display), or null on any other video driver.
    void* display = nullptr;
    // SDL is asked for its events on the next pass; and when it last was, and when it last gave one.
    bool askSdl = true;
    std::int64_t askedAt = 0;
    std::int64_t eventAt = 0;
};

} // namespace platform::host
