// The windowed host in a real X server: the window and its scale, its icon, the screen shown in it from
// its first map, on screens of several depths or refused, the mouse as the finger, the hardware keys,
// closing, the background. Without a display each
// test runs itself again under xvfb-run, so the tests run wherever Xvfb is installed; else they are
// skipped.
#include "platform/host/WindowedHost.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/audiotoolbox/DefaultAudioOutput.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "tests/support/CaseName.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/NeedsDisplay.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XServerPixels.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using host::WindowedHost;

class Recorder : public UIView {
public:
    using UIView::UIView;
    void TouchesBegan(const NSSet<UITouch>& touches, UIEvent*) override { Record("began", touches); }
    void TouchesMoved(const NSSet<UITouch>& touches, UIEvent*) override { Record("moved", touches); }
    void TouchesEnded(const NSSet<UITouch>& touches, UIEvent*) override { Record("ended", touches); }
    void TouchesCancelled(const NSSet<UITouch>& touches, UIEvent*) override { Record("cancelled", touches); }
    bool CanBecomeFirstResponder() const override { return true; }
    void MotionEnded(UIEventSubtype motion, UIEvent*) override {
        log.push_back(motion == UIEventSubtype::MotionShake ? "shake" : "motion");
    }

    std::vector<std::string> log;

private:
    void Record(const char* phase, const NSSet<UITouch>& touches) {
        for (const auto& touch : touches) {
            const CGPoint at = touch->LocationInView(this);
            log.push_back(std::string(phase) + " " + std::to_string(int(at.x)) + "," +
                          std::to_string(int(at.y)));
        }
    }
};

class WindowedHostTest : public ::testing::Test {
protected:
    // How long a test passes the loop for what it waits for: far above any machine's time.
    static constexpr std::chrono::seconds PassBound{10};

    void SetUp() override {
        UIApplication::Shutdown();
        NSRunLoop::MainRunLoop()->ClaimMainThread();
        AudioSessionSimulation::Reset();
    }
    void TearDown() override { UIApplication::Shutdown(); }

    // The host with a red window and the green recorder in it, not yet shown.
    void Make() {
        host = std::make_unique<WindowedHost>("Gadget");
        host->Install();
        window = std::make_shared<UIWindow>(CGRect(0, 0, 320, 480));
        window->SetBackgroundColor(UIColor::RedColor());
        recorder = std::make_shared<Recorder>(CGRect(20, 40, 100, 100));
        recorder->SetBackgroundColor(UIColor::GreenColor());
        window->AddSubview(recorder);
        window->MakeKeyAndVisible();
        recorder->BecomeFirstResponder();
    }
    // Made and shown: the first pass maps the window, and the exposure that follows is handled.
    void Open() {
        Make();
        Pass();
        if (!WaitForWindowEvent(SDL_WINDOWEVENT_EXPOSED)) {
            ADD_FAILURE() << "the window's map brought no exposure";
        }
        Pass();
    }

    bool Pass() { return host->RunOnce(*UIApplication::SharedApplication()); }
    // Passes until `holds`, for at most a bound far above any machine's time.
    bool PassUntil(const std::function<bool()>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + PassBound;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Pass();
            SDL_Delay(1);
        }
        return true;
    }
    // Whether the X server's event of the kind reached SDL's queue within the bound.
    bool WaitForWindowEvent(Uint8 which) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            SDL_PumpEvents();
            SDL_Event events[64];
            const int waiting = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
            for (int i = 0; i < waiting; ++i) {
                if (events[i].window.event == which) {
                    return true;
                }
            }
            SDL_Delay(1);
        }
        return false;
    }
    SDL_Window* Window() const { return SDL_GetWindowFromID(host->WindowId()); }

    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void Mouse(Uint32 type, float x, float y) {
        SDL_Event event{};
        event.type = type;
        const int s = host->Scale();
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = host->WindowId();
            event.motion.x = int(x * s);
            event.motion.y = int(y * s);
            event.motion.state = SDL_BUTTON_LMASK;
        } else {
            event.button.windowID = host->WindowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = int(x * s);
            event.button.y = int(y * s);
        }
        Push(event);
    }
    void Key(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = host->WindowId();
        event.key.keysym.sym = key;
        Push(event);
    }
    void WindowEvent(Uint8 which) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = host->WindowId();
        event.window.event = which;
        Push(event);
    }

    std::unique_ptr<WindowedHost> host;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(WindowedHostTest, OpensAWholeScaleWindowShowingTheScreen) {
    NEEDS_A_DISPLAY();
    Open();
    SDL_Window* sdlWindow = SDL_GetWindowFromID(host->WindowId());
    ASSERT_NE(sdlWindow, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "Gadget");
    SDL_Rect desktop{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &desktop), 0);
    const int s = host->Scale();
    EXPECT_GE(s, 1);
    EXPECT_LE(320 * s, std::max(320, desktop.w));
    EXPECT_LE(480 * s, std::max(480, desktop.h));
    EXPECT_TRUE(320 * (s + 1) > desktop.w || 480 * (s + 1) > desktop.h);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    EXPECT_EQ(w, 320 * s);
    EXPECT_EQ(h, 480 * s);
    // No GL context was made for the window.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);

    EXPECT_EQ(host->WindowPixel(70 * s, 90 * s), 0x00FF00u);
    EXPECT_EQ(host->WindowPixel(20 * s, 40 * s), 0x00FF00u);
    EXPECT_EQ(host->WindowPixel(20 * s - 1, 40 * s), 0xFF0000u);
    EXPECT_EQ(host->WindowPixel(300 * s, 460 * s), 0xFF0000u);
    recorder->SetHidden(true);
    Pass();
    EXPECT_EQ(host->WindowPixel(70 * s, 90 * s), 0xFF0000u);
}

// The window is mapped by its first present, with the picture in it: never seen empty.
TEST_F(WindowedHostTest, IsMappedOnlyWithItsFirstPicture) {
    NEEDS_A_DISPLAY();
    Make();
    EXPECT_FALSE(testsupport::XWindowViewable(Window()));
    // Composing alone does not show it.
    host->Screen().Fill(0xFF0000FFu);
    EXPECT_FALSE(testsupport::XWindowViewable(Window()));
    Pass();
    EXPECT_TRUE(testsupport::XWindowViewable(Window()));
    const int s = host->Scale();
    EXPECT_EQ(testsupport::XServerPixel(Window(), 70 * s, 90 * s), 0x00FF00u);
    EXPECT_EQ(testsupport::XServerPixel(Window(), 300 * s, 460 * s), 0xFF0000u);
}

// A first present that cannot blit into the window (here: its surface is locked, which SDL refuses to blit
// into) would leave the window unmapped while the toy ran on unseen: the main loop ends with the SDL call
// and its error, and says nothing itself (the program prints the error once as it ends).
TEST_F(WindowedHostTest, AFirstPresentThatCannotBlitEndsTheRunNamingTheCall) {
    NEEDS_A_DISPLAY();
    Make();
    SDL_Surface* surface = SDL_GetWindowSurface(Window());
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_LockSurface(surface), 0) << SDL_GetError();
    // A loop that ran on past the failed present ends at its first timer.
    NSRunLoop::MainRunLoop()->AddTimer(
        NSTimer::TimerWithTimeInterval(
            0, [](NSTimer&) { UIApplication::SharedApplication()->Quit(); }, false),
        NSDefaultRunLoopMode);
    std::vector<std::string> lines;
    std::string error;
    {
        const Console::Capture capture([&](const std::string& line) { lines.push_back(line); });
        try {
            host->RunMainLoop(*UIApplication::SharedApplication());
        } catch (const Exception& raised) {
            error = raised.Message();
        }
    }
    SDL_UnlockSurface(surface);
    const std::string blit = host->Scale() == 1 ? "SDL_BlitSurface" : "SDL_BlitScaled";
    EXPECT_EQ(error, "WindowedHost: " + blit + " failed: Surfaces must not be locked during blit");
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_FALSE(testsupport::XWindowViewable(Window()));
}

// The main loop shows the picture the launch left before its first pass runs the timers (the first
// frame, which may take a while).
TEST_F(WindowedHostTest, TheMainLoopShowsTheFirstPictureBeforeAnyTimerFires) {
    NEEDS_A_DISPLAY();
    Make();
    bool viewable = false;
    std::uint32_t shown = 0;
    const auto firstFrame = NSTimer::TimerWithTimeInterval(
        0,
        [&](NSTimer&) {
            viewable = testsupport::XWindowViewable(Window());
            shown = testsupport::XServerPixel(Window(), 70 * host->Scale(), 90 * host->Scale());
            UIApplication::SharedApplication()->Quit();
        },
        false);
    NSRunLoop::MainRunLoop()->AddTimer(firstFrame, NSDefaultRunLoopMode);
    host->RunMainLoop(*UIApplication::SharedApplication());
    EXPECT_TRUE(viewable);
    EXPECT_EQ(shown, 0x00FF00u);
}

// The host's two steps: the first starts SDL's events and no display; the host made on them starts the
// video, and quits all it started when it goes.
TEST_F(WindowedHostTest, StartsTheEventsFirstAndQuitsWhatItStarted) {
    NEEDS_A_DISPLAY();
    {
        WindowedHost::Subsystems events = WindowedHost::StartEvents();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS | SDL_INIT_VIDEO), Uint32(SDL_INIT_EVENTS));
        const WindowedHost opened("Gadget", std::move(events));
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), Uint32(SDL_INIT_VIDEO));
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// What the window shows is sent again only where the screen changed, and whole after an exposure: marks
// painted straight into the window surface outside the change stay until then.
TEST_F(WindowedHostTest, SendsTheChangedRowsOnlyAndEverythingAfterAnExposure) {
    NEEDS_A_DISPLAY();
    Open();
    const int s = host->Scale();
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(host->WindowId()));
    ASSERT_NE(surface, nullptr);
    const Uint32 blue = SDL_MapRGB(surface->format, 0, 0, 255);
    // Above the recorder in its columns, and beside it in its rows.
    SDL_Rect above{70 * s, 10 * s, s, s};
    SDL_Rect beside{200 * s, 90 * s, s, s};
    ASSERT_EQ(SDL_FillRect(surface, &above, blue), 0) << SDL_GetError();
    ASSERT_EQ(SDL_FillRect(surface, &beside, blue), 0) << SDL_GetError();

    recorder->SetHidden(true);
    Pass();
    EXPECT_EQ(host->WindowPixel(70 * s, 40 * s), 0xFF0000u);
    EXPECT_EQ(host->WindowPixel(70 * s, 140 * s - 1), 0xFF0000u);
    EXPECT_EQ(host->WindowPixel(70 * s, 10 * s), 0x0000FFu);
    EXPECT_EQ(host->WindowPixel(200 * s, 90 * s), 0xFF0000u) << "a changed row goes whole";

    ASSERT_EQ(SDL_FillRect(surface, &beside, blue), 0) << SDL_GetError();
    UIView::InvalidateDisplay();
    Pass();
    EXPECT_EQ(host->WindowPixel(200 * s, 90 * s), 0x0000FFu) << "the same picture again was sent";

    WindowEvent(SDL_WINDOWEVENT_EXPOSED);
    Pass();
    EXPECT_EQ(host->WindowPixel(70 * s, 10 * s), 0xFF0000u);
    EXPECT_EQ(host->WindowPixel(200 * s, 90 * s), 0xFF0000u);
}

TEST_F(WindowedHostTest, TheLeftButtonIsTheFingerAndLosingFocusCancelsIt) {
    NEEDS_A_DISPLAY();
    Open();
    Mouse(SDL_MOUSEBUTTONDOWN, 30, 50);
    Mouse(SDL_MOUSEMOTION, 40, 60);
    Mouse(SDL_MOUSEBUTTONUP, 45, 65);
    Pass();
    Mouse(SDL_MOUSEBUTTONDOWN, 50, 70);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Mouse(SDL_MOUSEMOTION, 55, 75);
    Pass();
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"began 10,10", "moved 20,20", "ended 25,25",
                                                       "began 30,30", "cancelled 30,30"}));
}

TEST_F(WindowedHostTest, KeysShakeAndChangeTheHardwareVolume) {
    NEEDS_A_DISPLAY();
    Open();
    Key(SDLK_s);
    Pass();
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"shake"}));

    struct Step {
        SDL_Keycode key;
        float volume;
    };
    const float step = WindowedHost::VolumeStep;
    for (const Step& s :
         {Step{SDLK_DOWN, 1 - step}, Step{SDLK_MINUS, 1 - 2 * step}, Step{SDLK_UP, 1 - step},
          Step{SDLK_PLUS, 1}, Step{SDLK_UP, 1}, Step{SDLK_m, 0}, Step{SDLK_DOWN, 0}, Step{SDLK_m, 1}}) {
        Key(s.key);
        Pass();
        EXPECT_FLOAT_EQ(AudioSessionSimulation::HardwareOutputVolume(), s.volume) << SDL_GetKeyName(s.key);
    }
}

TEST_F(WindowedHostTest, VolumeKeysChangeTheDesktopsVolumeOnceItsSoundServerHasAnswered) {
    NEEDS_A_DISPLAY();
    testsupport::PulseServer server;
    auto changes = server.ClientEnvironment();
    changes.emplace_back("ALSOFT_DRIVERS", std::nullopt);
    const testsupport::PulseServer::EnvironmentScope scope(changes);
    AudioSessionSimulation::SetHardwareOutputVolume(0.3125f);
    ASSERT_EQ(AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr), kAudioSessionNoError);
    // The session reads the sink (a read too late for its bound gives the simulated volume: read again).
    const auto answered = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (float volume = 0; volume != 1.0f && std::chrono::steady_clock::now() < answered;) {
        UInt32 size = sizeof volume;
        AudioSessionGetProperty(kAudioSessionProperty_CurrentHardwareOutputVolume, &size, &volume);
    }
    Open();

    const float step = WindowedHost::VolumeStep;
    const struct {
        SDL_Keycode key;
        float volume;
        bool muted;
    } steps[] = {{SDLK_DOWN, 1 - step, false}, {SDLK_MINUS, 1 - 2 * step, false},
                 {SDLK_m, 1 - 2 * step, true}, {SDLK_UP, 1 - step, false},
                 {SDLK_m, 1 - step, true},     {SDLK_m, 1 - step, false},
                 {SDLK_PLUS, 1, false},        {SDLK_UP, 1, false},
                 {SDLK_DOWN, 1 - step, false}};
    for (const auto& s : steps) {
        Key(s.key);
        Pass();
        // The change is the keys' worker's: wait for the sink to show it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        testsupport::PulseServer::Sink sink = server.DefaultSink();
        while ((sink.volume != s.volume || sink.muted != s.muted) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sink = server.DefaultSink();
        }
        EXPECT_EQ(sink.volume, s.volume) << SDL_GetKeyName(s.key);
        EXPECT_EQ(sink.muted, s.muted) << SDL_GetKeyName(s.key);
    }
    EXPECT_EQ(AudioSessionSimulation::HardwareOutputVolume(), 0.3125f) << "the simulated volume stays";

    // A key while the server answers nothing: the main thread goes on. Should it wait for the server, the
    // watchdog lets the server go on after a bound no machine needs, and the test fails.
    server.Stop();
    std::mutex lock;
    std::condition_variable passed;
    bool done = false;
    bool released = false;
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        if (!passed.wait_for(guard, std::chrono::seconds(20), [&] { return done; })) {
            released = true;
            kill(server.Pid(), SIGCONT);
        }
    });
    Key(SDLK_DOWN);
    Pass();
    {
        std::lock_guard guard(lock);
        done = true;
    }
    passed.notify_all();
    watchdog.join();
    EXPECT_FALSE(released) << "the key's pass waited for the stopped server";
    server.Continue();
}

TEST_F(WindowedHostTest, ClosingTheWindowEndsTheRunLoop) {
    NEEDS_A_DISPLAY();
    Open();
    EXPECT_TRUE(Pass());
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    host->RunMainLoop(*UIApplication::SharedApplication());
    EXPECT_TRUE(UIApplication::SharedApplication()->IsQuitRequested());
}

class ActivationCounter : public UIApplicationDelegate {
public:
    void OnActivated(UIApplication&) override { ++activations; }
    int activations = 0;
};

// How the window goes and comes back: as SDL reports a window manager's minimise and restore, or as the
// X server reports another client's unmap and map.
struct BackgroundCase {
    const char* name;
    bool byTheServer;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) {
    *os << c.name;
}

const BackgroundCase BackgroundCases[] = {{"MinimisedAndRestored", false}, {"UnmappedAndMapped", true}};

class WindowedHostBackgroundTest : public WindowedHostTest,
                                   public ::testing::WithParamInterface<BackgroundCase> {
protected:
    // The window goes to the background (`away`) or comes back.
    void Send(bool away) {
        if (GetParam().byTheServer) {
            ASSERT_TRUE(testsupport::XSetWindowMapped(Window(), !away));
            return;
        }
        WindowEvent(away ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED);
        WindowEvent(away ? SDL_WINDOWEVENT_HIDDEN : SDL_WINDOWEVENT_SHOWN);
    }
};

TEST_P(WindowedHostBackgroundTest, HiddenDrawsAndMixesNothingButRunsTheMainThreadsWorkAndComesBackOnce) {
    NEEDS_A_DISPLAY();
    Open();
    auto application = UIApplication::SharedApplication();
    const auto delegate = std::make_shared<ActivationCounter>();
    application->SetDelegate(delegate);
    int fired = 0;
    const auto timer = NSTimer::TimerWithTimeInterval(
        0.001, [&](NSTimer&) { ++fired; }, true);
    NSRunLoop::MainRunLoop()->AddTimer(timer, NSDefaultRunLoopMode);
    ASSERT_TRUE(PassUntil([&] { return fired > 0; }));
    Mouse(SDL_MOUSEBUTTONDOWN, 30, 50);
    Pass();

    Send(true);
    ASSERT_TRUE(PassUntil([&] { return host->InBackground(); })) << "the window never went";
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"began 10,10", "cancelled 10,10"}));
    // What another thread asks of the main thread runs; the change it makes is not composed. The worker
    // waits until its work has run: work that never runs is dropped with the loop's reset, which releases
    // the worker, so that the test fails saying so instead of hanging in the join.
    bool ran = false;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        PerformOnMainThread(
            [&] {
                window->SetBackgroundColor(UIColor::BlueColor());
                ran = true;
            },
            true);
        returned = true;
    });
    const bool workRan = PassUntil([&] { return ran; });
    const auto released = std::chrono::steady_clock::now() + PassBound;
    while (!returned && std::chrono::steady_clock::now() < released) {
        if (!workRan) {
            NSRunLoop::MainRunLoop()->Reset();
        }
        Pass();
        SDL_Delay(1);
    }
    if (!returned) {
        // A worker that outlives the test's objects would touch them: nothing is left to do but stop.
        std::cerr << "the worker's PerformOnMainThread(…, true) did not return, even with its work dropped"
                  << std::endl;
        std::abort();
    }
    worker.join();
    ASSERT_TRUE(workRan) << "the work another thread handed to the main thread did not run in the background "
                            "within "
                         << PassBound.count() << " s";
    // No timer fires, though it is due.
    const int firedHidden = fired;
    ASSERT_TRUE(PassUntil([&] { return timer->FireDate() <= Clock::Now(); }));
    Pass();
    EXPECT_EQ(fired, firedHidden);
    EXPECT_EQ(host->Screen().Pixel(300, 460), 0xFFFF0000u);
    EXPECT_EQ(delegate->activations, 0);
    EXPECT_TRUE(AudioOutputsPaused());

    Send(false);
    ASSERT_TRUE(PassUntil([&] { return !host->InBackground(); })) << "the window never came back";
    // Whatever else the return brings (an exposure, the restore after the show) is no second return.
    Pass();
    Pass();
    EXPECT_EQ(delegate->activations, 1);
    EXPECT_FALSE(AudioOutputsPaused());
    EXPECT_GT(fired, firedHidden);
    const int s = host->Scale();
    EXPECT_EQ(testsupport::XServerPixel(Window(), 300 * s, 460 * s), 0x0000FFu);
    EXPECT_EQ(testsupport::XServerPixel(Window(), 70 * s, 90 * s), 0x00FF00u);
    timer->Invalidate();
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowedHostBackgroundTest, ::testing::ValuesIn(BackgroundCases),
                         testsupport::CaseName());

// The window's icon file, and what the window carries: the file's pixels with straight colours (the
// half-transparent one is not premultiplied), or no icon and one console line naming the file.
struct IconCase {
    const char* name;
    // Makes the file in the folder; returns its path.
    std::function<std::string(const testsupport::TempFolder&)> make;
    bool carried;
};

void PrintTo(const IconCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<std::array<std::uint8_t, 4>> IconPixels{
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 128}};

const IconCase IconCases[] = {
    {"APngFile",
     [](const testsupport::TempFolder& folder) {
         return folder.Write("icon.png", testsupport::EncodePng(2, 2, IconPixels, true));
     },
     true},
    {"NoFile", [](const testsupport::TempFolder& folder) { return folder.File("icon.png").string(); }, false},
    {"NotAPng",
     [](const testsupport::TempFolder& folder) { return folder.Write("icon.png", "not a picture"); }, false},
    {"AFolder",
     [](const testsupport::TempFolder& folder) {
         std::filesystem::create_directory(folder.File("icon.png"));
         return folder.File("icon.png").string();
     },
     false},
};

class WindowedHostIconTest : public WindowedHostTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(WindowedHostIconTest, TheWindowCarriesItsIconOrOpensWithoutOneSayingWhy) {
    NEEDS_A_DISPLAY();
    const IconCase& row = GetParam();
    const testsupport::TempFolder folder;
    const std::string path = row.make(folder);
    std::vector<std::string> lines;
    {
        const Console::Capture capture([&lines](const std::string& line) { lines.push_back(line); });
        host = std::make_unique<WindowedHost>("Gadget", WindowedHost::StartEvents(), path);
    }
    const std::vector<std::uint32_t> icon = testsupport::XWindowIcon(Window());
    if (row.carried) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_EQ(icon,
                  (std::vector<std::uint32_t>{2, 2, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80C86432u}));
    } else {
        EXPECT_TRUE(icon.empty());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("the window has no icon"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Icons, WindowedHostIconTest, ::testing::ValuesIn(IconCases),
                         testsupport::CaseName());

// An X screen of a depth, and what the window on it does: shows the screen, within `tolerance` in each
// channel of what the screen surface holds, through a visual `windowDepth` deep; or refuses, saying so.
struct ScreenCase {
    const char* name;
    const char* serverArgs;
    int depth;
    bool shown;
    int windowDepth;
    int tolerance;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

const ScreenCase ScreenCases[] = {
    {"Depth24", "-screen 0 1280x1024x24", 24, true, 24, 0},
    {"Depth16", "-screen 0 1280x1024x16", 16, true, 16, 8},
    // SDL draws into no window of 10 bits a channel; Composite's 32-bit visual it can.
    {"Depth30", "-screen 0 1280x1024x30", 30, true, 32, 0},
    {"Depth30WithoutComposite", "-screen 0 1280x1024x30 -extension Composite", 30, false, 0, 0},
    {"Depth8", "-screen 0 1280x1024x8", 8, false, 0, 0},
};

class WindowedHostScreenTest : public WindowedHostTest, public ::testing::WithParamInterface<ScreenCase> {};

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

TEST_P(WindowedHostScreenTest, ShowsTheScreenOnAScreenOfAnyDepthItCanOrRefusesAtOnce) {
    const ScreenCase& row = GetParam();
    NEEDS_AN_X_SERVER_WITH(row.serverArgs);
    if (!row.shown) {
        try {
            WindowedHost refused("Gadget");
            ADD_FAILURE() << "a window was made";
        } catch (const host::DisplayUnavailableException& error) {
            const std::string said = error.Message();
            EXPECT_NE(said.find(std::string("the X display ") + std::getenv("DISPLAY") + ": "),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find(" " + std::to_string(row.depth) + "-bit screen"), std::string::npos) << said;
            EXPECT_NE(said.find("(SDL_GetWindowSurface failed: "), std::string::npos) << said;
        }
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL was left started";
        return;
    }
    Open();
    // Channels of distinct values, none all on or off, so that their order and their exactness show.
    window->SetBackgroundColor(UIColor(0.2f, 0.4f, 0.6f, 1));
    Pass();
    SDL_Window* sdlWindow = SDL_GetWindowFromID(host->WindowId());
    EXPECT_EQ(testsupport::XWindowDepth(sdlWindow), row.windowDepth);
    const int s = host->Scale();
    struct Point {
        int x, y;
    };
    for (const Point at : {Point{70, 90}, Point{19, 40}, Point{300, 460}, Point{0, 0}}) {
        const std::uint32_t expected = host->Screen().Pixel(at.x, at.y) & 0xFFFFFFu;
        const std::uint32_t inSurface = host->WindowPixel(at.x * s, at.y * s);
        const std::uint32_t onServer =
            testsupport::XServerPixel(sdlWindow, at.x * s + s - 1, at.y * s + s - 1);
        EXPECT_TRUE(Near(inSurface, expected, row.tolerance))
            << std::hex << "at " << at.x << "," << at.y << ": the window surface holds " << inSurface
            << ", the screen " << expected;
        EXPECT_TRUE(Near(onServer, expected, row.tolerance))
            << std::hex << "at " << at.x << "," << at.y << ": the X server shows " << onServer
            << ", the screen " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowedHostScreenTest, ::testing::ValuesIn(ScreenCases),
                         testsupport::CaseName());

} // namespace
