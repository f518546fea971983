// SDL2 window, input and software presentation for the windowed host.
#include "platform/host/WindowedHost.h"

#include "platform/audiotoolbox/DefaultAudioOutput.h"
#include "platform/audiotoolbox/HardwareVolume.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/host/DesktopOpener.h"
#include "platform/host/QuitSignals.h"
#include "platform/host/WindowIcon.h"
#include "platform/host/XScreenVisuals.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"

#include <EGL/egl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform::host {

namespace {

// A quit signal does not wake SDL (work handed to the main thread does, through the run loop's wake
// hook); look for one this often when no timer comes sooner, shown or in the background. Shown at rest,
// the 60 Hz frame timer comes sooner, so the loop wakes only for frames and events.
constexpr std::int64_t WorkPollTicks = 50 * Clock::TicksPerMillisecond;

// After SDL gave an event, it is asked for its events on every pass this long, as it was before the
// event: what it keeps back a moment (a change of focus) comes out on time.
constexpr std::int64_t AskAfterEventTicks = 1000 * Clock::TicksPerMillisecond;
// At rest on an X display, SDL is asked at least this often all the same, for what it does on its own
// (keeping the screen saver off).
constexpr std::int64_t AskAtLeastTicks = 1000 * Clock::TicksPerMillisecond;

// Readable while the run loop's wake hook fired and the main loop has not yet woken for it; -1 until
// a main loop on an X display made it. Made once and never closed: a thread in the hook as the loop ends
// cannot write into a descriptor reused for something else.
std::atomic<int> wakeFd{-1};

int WakeDescriptor() {
    static const int made = [] {
        const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wakeFd = fd;
        return fd;
    }();
    return made;
}

// The run loop's wake hook: an event of no kind the loop handles, which ends SDL's wait, and a count on
// the wake descriptor, which ends the wait on the X connection. Any thread.
void WakeSdlWait() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
    if (const int fd = wakeFd.load(); fd >= 0) {
        const std::uint64_t one = 1;
        // A full count already wakes the loop.
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    }
}

Display* XDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

// The run-loop mode of the background: no timer is added for it, so a pass in it runs only the work
// queued for the main thread.
const std::string BackgroundMode = "WindowedHostBackgroundMode";

std::string SdlError(const char* call) {
    return std::string("WindowedHost: ") + call + " failed: " + SDL_GetError();
}

// The video drivers that put a window on a window system's display, the kind DISPLAY and WAYLAND_DISPLAY
// name. SDL falls back to the others (offscreen, dummy, evdev, the bare console's kmsdrm) when no window
// system answers; those the user must ask for by name.
constexpr std::array<const char*, 2> WindowSystemDrivers{"x11", "wayland"};

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string DisplayNames() {
    const char* x = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    if (x != nullptr && wayland != nullptr) {
        return std::string("the X display ") + x + " or the Wayland display " + wayland;
    }
    if (x != nullptr) {
        return std::string("the X display ") + x;
    }
    if (wayland != nullptr) {
        return std::string("the Wayland display ") + wayland;
    }
    return "any display";
}

bool IsWindowSystemDriver(const char* driver) {
    return driver != nullptr &&
           std::any_of(WindowSystemDrivers.begin(), WindowSystemDrivers.end(),
                       [driver](const char* name) { return std::strcmp(driver, name) == 0; });
}

bool IsWayland(const char* driver) {
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// Whether the user named a Wayland display, or asked SDL for its Wayland driver.
bool WaylandAskedFor() {
    const char* driver = Variable("SDL_VIDEODRIVER");
    return Variable("WAYLAND_DISPLAY") != nullptr || (driver != nullptr && std::strstr(driver, "wayland"));
}

// libwayland-client's messages, which it prints on standard error by default. While SDL probes its video
// drivers they are kept instead: a failed probe of a Wayland display nobody named (SDL tries it when X
// fails) is no news to the user, and a failed one of a display that was named is the cause in the
// toy's own line. Otherwise they go to standard error, as libwayland would print them.
class WaylandMessages {
public:
    WaylandMessages() { wl_log_set_handler_client(&WaylandMessages::Log); }
    ~WaylandMessages() {
        const std::lock_guard lock(mutex);
        probing = false;
    }
    WaylandMessages(const WaylandMessages&) = delete;
    WaylandMessages& operator=(const WaylandMessages&) = delete;

    // Begins keeping them.
    void Keep() {
        const std::lock_guard lock(mutex);
        probing = true;
        kept.clear();
    }
    // Ends keeping them and returns what was kept, one message a line.
    std::string TakeKept() {
        const std::lock_guard lock(mutex);
        probing = false;
        return std::exchange(kept, {});
    }

private:
    static void Log(const char* format, va_list arguments) {
        std::unique_lock lock(mutex);
        if (!probing) {
            lock.unlock();
            std::vfprintf(stderr, format, arguments);
            return;
        }
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        kept += text;
    }

    static inline std::mutex mutex;
    static inline bool probing = false;
    static inline std::string kept;
};

WaylandMessages& Wayland() {
    static WaylandMessages messages;
    return messages;
}

// What libwayland said while SDL probed, as a cause to add to a line: empty, or "libwayland: ...".
std::string WaylandCause(std::string said) {
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ' || said.back() == '.')) {
        said.pop_back();
    }
    for (char& c : said) {
        c = c == '\n' ? ';' : c;
    }
    const std::string prefix = "error: ";
    if (said.compare(0, prefix.size(), prefix) == 0) {
        said.erase(0, prefix.size());
    }
    return said.empty() ? "" : "libwayland: " + said;
}

// SDL's Wayland driver has no window surface of its own: SDL keeps the surface's pixels in a texture of
// an OpenGL ES 2 renderer, whose GL context SDL makes current on this thread as it draws, while the
// engine's context must stay current here. Around each call that may draw (or make or destroy the
// renderer), this puts back the context that was current before, and tells SDL first that its own is
// not current any more, so that SDL makes it current again when it next draws. Nothing happens where
// SDL has no context (X11, whose surface is a plain framebuffer).
class KeepCallersContext {
public:
    KeepCallersContext()
        : display(eglGetCurrentDisplay())
        , draw(eglGetCurrentSurface(EGL_DRAW))
        , read(eglGetCurrentSurface(EGL_READ))
        , context(eglGetCurrentContext()) {}
    ~KeepCallersContext() {
        if (SDL_GL_GetCurrentContext() == nullptr) {
            return;
        }
        SDL_GL_MakeCurrent(nullptr, nullptr);
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, draw, read, context);
        }
    }
    KeepCallersContext(const KeepCallersContext&) = delete;
    KeepCallersContext& operator=(const KeepCallersContext&) = delete;

private:
    EGLDisplay display;
    EGLSurface draw;
    EGLSurface read;
    EGLContext context;
};

// What a user can do where the display answers but cannot show the window.
std::string AdviceForADisplayThatCannotShowIt() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsWayland(driver)) {
        return "SDL_VIDEODRIVER=x11 shows it through the compositor's X server (XWayland), where it has one";
    }
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        return "run it on a 24-bit screen";
    }
    return "SDL_VIDEODRIVER names another of SDL's video drivers to try";
}

} // namespace

void WindowedHost::WindowRelease::operator()(SDL_Window* value) const {
    // Destroying the window destroys its renderer, if SDL made one.
    const KeepCallersContext kept;
    SDL_DestroyWindow(value);
}

WindowedHost::Subsystems::~Subsystems() {
    for (auto flags = started.rbegin(); flags != started.rend(); ++flags) {
        SDL_QuitSubSystem(*flags);
    }
}

bool WindowedHost::Subsystems::Start(std::uint32_t flags) {
    if (SDL_InitSubSystem(flags) != 0) {
        return false;
    }
    started.push_back(flags);
    return true;
}

WindowedHost::Subsystems WindowedHost::StartEvents() {
    // The window surface must stay a plain framebuffer: no renderer (and no GL context) behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL's own handlers would turn SIGINT and SIGTERM into its quit event; QuitSignals notes them instead.
    // Read when the events start.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Subsystems events;
    if (!events.Start(SDL_INIT_EVENTS)) {
        throw Exception(SdlError("SDL_InitSubSystem(SDL_INIT_EVENTS)"));
    }
    return events;
}

void WindowedHost::ChooseWindowClass(const std::string& name) {
    for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
        setenv(variable, name.c_str(), 0);
    }
}

WindowedHost::WindowedHost(const std::string& title, Subsystems events, const std::string& iconPath)
    : subsystems(std::move(events)) {
    Wayland().Keep();
    const bool started = subsystems.Start(SDL_INIT_VIDEO);
    const std::string error = started ? "" : SDL_GetError();
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const std::string waylandSaid = Wayland().TakeKept();
    if (IsWayland(driver)) {
        // The driver that runs: what libwayland said on the way is the user's to read.
        std::fputs(waylandSaid.c_str(), stderr);
    }
    const std::string waylandCause = WaylandAskedFor() ? WaylandCause(waylandSaid) : "";
    if (!started) {
        throw DisplayUnavailableException("cannot open " + DisplayNames() + ": " + error +
                                          (waylandCause.empty() ? "" : " (" + waylandCause + ")"));
    }
    if (!IsWindowSystemDriver(driver) && Variable("SDL_VIDEODRIVER") == nullptr) {
        const std::string name = driver ? driver : "unknown";
        throw DisplayUnavailableException(
            "cannot open " + DisplayNames() + " (" + (waylandCause.empty() ? "" : waylandCause + "; ") +
            "SDL could only fall back to its '" + name +
            "' video driver, which shows no window; SDL_VIDEODRIVER=" + name + " runs on it anyway)");
    }
    // Read when the window's surface is first made. On X11 the surface stays a plain framebuffer (no
    // renderer, and no GL context, behind it); SDL's Wayland driver has none, and draws the surface
    // through its OpenGL ES 2 renderer, whose context KeepCallersContext keeps off the engine's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, IsWayland(driver) ? "opengles2" : "0");
    SDL_Rect desktop{0, 0, ScreenWidth, ScreenHeight};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        SDL_GetDisplayBounds(0, &desktop);
    }
    scale = std::max(1, std::min(desktop.w / ScreenWidth, desktop.h / ScreenHeight));
    // Hidden until its first picture is presented: a window SDL cannot draw into is never seen, nor is
    // one with nothing in it yet.
    if (!MakeWindow(title)) {
        std::string error = SdlError("SDL_CreateWindow");
        // SDL gives no reason when it cannot make a window of the visual the user chose.
        if (const char* chosen = Variable(SDL_HINT_VIDEO_X11_WINDOW_VISUALID)) {
            error += std::string(*SDL_GetError() == '\0' ? "no reason given" : "") + " (" +
                     SDL_HINT_VIDEO_X11_WINDOW_VISUALID + "=" + chosen + " chose the window's visual)";
        }
        throw Exception(error);
    }
    std::string problem = SurfaceProblem();
    if (!problem.empty()) {
        problem = MakeWindowOfAnotherVisual(title, problem);
    }
    if (!problem.empty()) {
        throw DisplayUnavailableException(problem, AdviceForADisplayThatCannotShowIt());
    }
    if (!iconPath.empty()) {
        SetWindowIconFromFile(window.get(), iconPath);
    }
}

bool WindowedHost::MakeWindow(const std::string& title) {
    window.reset();
    window.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  ScreenWidth * scale, ScreenHeight * scale, SDL_WINDOW_HIDDEN));
    return window != nullptr;
}

std::string WindowedHost::SurfaceProblem() const {
    const KeepCallersContext kept;
    const SDL_Surface* surface = SDL_GetWindowSurface(window.get());
    if (surface == nullptr) {
        const char* error = SDL_GetError();
        std::string problem =
            std::string("SDL_GetWindowSurface failed: ") + (*error ? error : "no reason given");
        if (IsWayland(SDL_GetCurrentVideoDriver())) {
            problem += " (SDL's Wayland driver makes the window surface through its OpenGL ES 2 renderer)";
        }
        return problem;
    }
    // The window system's colour map is not the palette SDL would blit by.
    if (surface->format->palette != nullptr) {
        return std::string("SDL gives the window an indexed surface (") +
               SDL_GetPixelFormatName(surface->format->format) + ")";
    }
    return {};
}

std::string WindowedHost::MakeWindowOfAnotherVisual(const std::string& title, const std::string& problem) {
    const std::optional<XScreenVisuals> screen = ScreenVisualsOf(window.get());
    if (!screen) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return std::string("cannot show a window through SDL's '") + (driver ? driver : "unknown") +
               "' video driver: " + problem;
    }
    const std::string where = "cannot show a window on the X display " + screen->display +
                              ": SDL cannot draw into a window on its " + std::to_string(screen->depth) +
                              "-bit screen (" + problem + ")";
    // A visual the user chose stays chosen: SDL reads its variables before any hint given here.
    for (const char* name : {SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "SDL_VIDEO_X11_VISUALID"}) {
        if (const char* chosen = Variable(name)) {
            return where + "; " + name + "=" + chosen + " chose that visual, so no other was tried";
        }
    }
    // SDL reads the hint when it makes a window; the next window gets SDL's own choice again.
    for (const unsigned long visual : screen->others) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(visual).c_str());
        const bool made = MakeWindow(title);
        SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
        if (made && SurfaceProblem().empty()) {
            return {};
        }
    }
    return where + ", nor in any other visual the screen offers";
}

WindowedHost::~WindowedHost() {
    // The sound outlives the window: whoever plays next hears it.
    if (hidden) {
        SetAudioOutputsPaused(false);
    }
}

std::uint32_t WindowedHost::WindowId() const {
    return SDL_GetWindowID(window.get());
}

void WindowedHost::RunMainLoop(UIApplication& application) {
    auto loop = NSRunLoop::MainRunLoop();
    // The first pass's timers run the first frame, which may take a while; the user sees the launch's
    // picture (the loading image) meanwhile.
    ComposeAndPresent();
    // Without a wake descriptor the loop waits through SDL alone, as on any other display.
    display = XDisplayOf(window.get());
    if (display != nullptr && WakeDescriptor() < 0) {
        display = nullptr;
    }
    loop->SetWakeHook(&WakeSdlWait);
    struct ClearHook {
        NSRunLoop& loop;
        WindowedHost& host;
        ~ClearHook() {
            loop.SetWakeHook(nullptr);
            host.display = nullptr;
            host.askSdl = true;
        }
    } clearHook{*loop, *this};
    while (RunOnce(application)) {
        if (loop->HasPendingWork()) {
            continue;
        }
        const std::int64_t now = Clock::Now();
        const std::int64_t next = hidden ? Clock::Forever : loop->NextFireDate(NSDefaultRunLoopMode);
        const std::int64_t wait = std::clamp<std::int64_t>(next - now, 0, WorkPollTicks);
        if (wait > 0 && !WaitOnDisplay(wait)) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(Clock::ToSeconds(wait) * 1000)));
        }
    }
}

bool WindowedHost::WaitOnDisplay(std::int64_t wait) {
    if (display == nullptr || hidden) {
        return false;
    }
    auto* connection = static_cast<Display*>(display);
    // What Xlib already read (while a present waited for its reply) or SDL already holds would not wake
    // the poll.
    if (XPending(connection) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        askSdl = true;
        return true;
    }
    std::array<pollfd, 2> fds{{{ConnectionNumber(connection), POLLIN, 0}, {WakeDescriptor(), POLLIN, 0}}};
    const int ready =
        poll(fds.data(), fds.size(), static_cast<int>(std::ceil(Clock::ToSeconds(wait) * 1000)));
    if (ready != 0) {
        // Readable, woken or interrupted (a quit signal): SDL looks on the next pass.
        askSdl = true;
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(fds[1].fd, &count, sizeof count);
    }
    return true;
}

bool WindowedHost::EventsMayWait() {
    if (display == nullptr || hidden || askSdl) {
        return true;
    }
    const std::int64_t now = Clock::Now();
    return now - eventAt < AskAfterEventTicks || now - askedAt >= AskAtLeastTicks ||
           SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XPending(static_cast<Display*>(display)) > 0;
}

bool WindowedHost::RunOnce(UIApplication& application) {
    if (EventsMayWait()) {
        askSdl = false;
        askedAt = Clock::Now();
        SDL_Event event;
        while (!closed && SDL_PollEvent(&event)) {
            // The wake hook's own event is no sign of more to come.
            if (event.type != SDL_USEREVENT) {
                eventAt = askedAt;
            }
            Handle(event, application);
        }
    }
    if (!closed && QuitSignals::Received()) {
        closed = true;
        application.Quit();
    }
    if (closed || application.IsQuitRequested()) {
        return false;
    }
    if (hidden) {
        NSRunLoop::MainRunLoop()->RunPass(BackgroundMode);
        return !application.IsQuitRequested();
    }
    NSRunLoop::MainRunLoop()->RunPass(NSDefaultRunLoopMode);
    ComposeAndPresent();
    return !application.IsQuitRequested();
}

void WindowedHost::CancelFinger() {
    if (fingerDown) {
        fingerDown = false;
        Touch(0, UITouchPhase::Cancelled, lastPoint);
    }
}

void WindowedHost::ToBackground() {
    // Before the first present the window is not mapped yet, and whatever SDL says of it is no hiding.
    if (!mapped || hidden) {
        return;
    }
    hidden = true;
    CancelFinger();
    SetAudioOutputsPaused(true);
}

void WindowedHost::ToForeground(UIApplication& application) {
    // A return may come as both a restore and a show; it is one return.
    if (!hidden) {
        return;
    }
    hidden = false;
    SetAudioOutputsPaused(false);
    shown.clear();
    Present();
    application.SendBecameActive();
}

CGPoint WindowedHost::ToScreen(int x, int y) const {
    return {static_cast<float>(x) / static_cast<float>(scale),
            static_cast<float>(y) / static_cast<float>(scale)};
}

void WindowedHost::Handle(const SDL_Event& event, UIApplication& application) {
    switch (event.type) {
    case SDL_QUIT:
        closed = true;
        application.Quit();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed = true;
            application.Quit();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            CancelFinger();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            ToBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            ToForeground(application);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window system lost what was shown: all of it goes again, unless nothing is to be shown.
            if (mapped && !hidden) {
                shown.clear();
                Present();
            }
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && !fingerDown) {
            fingerDown = true;
            lastPoint = ToScreen(event.button.x, event.button.y);
            Touch(0, UITouchPhase::Began, lastPoint);
        }
        break;
    case SDL_MOUSEMOTION:
        if (fingerDown) {
            lastPoint = ToScreen(event.motion.x, event.motion.y);
            Touch(0, UITouchPhase::Moved, lastPoint);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && fingerDown) {
            fingerDown = false;
            lastPoint = ToScreen(event.button.x, event.button.y);
            Touch(0, UITouchPhase::Ended, lastPoint);
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_s && event.key.repeat == 0) {
            Shake();
        } else if (key == SDLK_UP || key == SDLK_PLUS || key == SDLK_KP_PLUS || key == SDLK_EQUALS) {
            HardwareVolume::Press(HardwareVolume::Key::Up);
        } else if (key == SDLK_DOWN || key == SDLK_MINUS || key == SDLK_KP_MINUS) {
            HardwareVolume::Press(HardwareVolume::Key::Down);
        } else if (key == SDLK_m && event.key.repeat == 0) {
            HardwareVolume::Press(HardwareVolume::Key::Mute);
        }
        break;
    }
    default:
        break;
    }
}

bool WindowedHost::Present() {
    const char* failedCall = CopyScreenToWindow();
    if (failedCall == nullptr) {
        presentFailing = false;
        return true;
    }
    if (!mapped) {
        // The window is mapped only with a picture blitted into it; without one it would stay unseen
        // while the toy ran on. The run ends instead, saying which call failed.
        throw Exception(SdlError(failedCall));
    }
    shown.clear();
    if (!presentFailing) {
        // One line per run of failures: every frame would otherwise repeat it.
        presentFailing = true;
        Console::WriteLine(SdlError(failedCall));
    }
    return false;
}

const char* WindowedHost::CopyScreenToWindow() {
    const KeepCallersContext kept;
    SDL_Surface* target = SDL_GetWindowSurface(window.get());
    if (target == nullptr) {
        return "SDL_GetWindowSurface";
    }
    const std::uint32_t* pixels = Screen().Data();
    constexpr std::size_t RowBytes = ScreenSurface::Stride();
    const auto row = [](const std::uint32_t* words, int y) {
        return words + std::ptrdiff_t(y) * ScreenWidth;
    };
    // The band of rows [top, bottom) that differs from what the window shows; all rows when it shows
    // nothing known. The toy's frames mostly repeat the picture or change a part of it.
    int top = 0;
    int bottom = ScreenHeight;
    if (target == shownSurface && !shown.empty()) {
        while (top < bottom && std::memcmp(row(pixels, top), row(shown.data(), top), RowBytes) == 0) {
            ++top;
        }
        if (top == bottom) {
            return nullptr;
        }
        while (std::memcmp(row(pixels, bottom - 1), row(shown.data(), bottom - 1), RowBytes) == 0) {
            --bottom;
        }
    }
    const int rows = bottom - top;
    const std::unique_ptr<SDL_Surface, SurfaceRelease> source(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(row(pixels, top)), ScreenWidth, rows,
                                           32, ScreenSurface::Stride(), SDL_PIXELFORMAT_ARGB8888));
    if (source == nullptr) {
        return "SDL_CreateRGBSurfaceWithFormatFrom";
    }
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    const SDL_Rect band{0, top * scale, ScreenWidth * scale, rows * scale};
    // The blits clip the rectangle they are given; the update needs it as it was.
    SDL_Rect blitted = band;
    if (scale == 1) {
        if (SDL_BlitSurface(source.get(), nullptr, target, &blitted) != 0) {
            return "SDL_BlitSurface";
        }
    } else if (SDL_BlitScaled(source.get(), nullptr, target, &blitted) != 0) {
        return "SDL_BlitScaled";
    }
    if (!mapped) {
        // Mapped with its first picture in the surface, which goes to the server at once after.
        SDL_ShowWindow(window.get());
        mapped = true;
    }
    if (SDL_UpdateWindowSurfaceRects(window.get(), &band, 1) != 0) {
        return "SDL_UpdateWindowSurfaceRects";
    }
    shown.resize(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    std::copy(row(pixels, top), row(pixels, bottom), shown.begin() + std::ptrdiff_t(top) * ScreenWidth);
    shownSurface = target;
    return nullptr;
}

void WindowedHost::SurfaceRelease::operator()(SDL_Surface* surface) const {
    SDL_FreeSurface(surface);
}

std::uint32_t WindowedHost::WindowPixel(int x, int y) const {
    const KeepCallersContext kept;
    SDL_Surface* surface = SDL_GetWindowSurface(window.get());
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        throw IndexOutOfRangeException("WindowedHost::WindowPixel: outside the window",
                                       x < 0 || x >= (surface ? surface->w : 0) ? x : y);
    }
    SDL_LockSurface(surface);
    const auto* row =
        static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    std::uint32_t value = 0;
    const int bytes = surface->format->BytesPerPixel;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * bytes,
                static_cast<std::size_t>(std::min(bytes, 4)));
    SDL_UnlockSurface(surface);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

bool WindowedHost::OpenURL(const std::string& url) {
    return OpenOnDesktop(url);
}

} // namespace platform::host
