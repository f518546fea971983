// The windowed host in a real X server: the window and its scale, the screen shown in it, the mouse as
// the finger, the hardware keys, closing; and the process entry. Without a display each test runs
// itself again under xvfb-run, so the tests run wherever Xvfb is installed; else they are skipped.
#include "platform/host/WindowedHost.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/host/DesktopOpener.h"
#include "platform/host/ProcessEntry.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/TempFolder.h"

#include <AL/alc.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace {

using namespace platform;
using host::WindowedHost;

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find(':', start);
        std::string folder = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// Runs argv and returns its exit status (-1 when it did not start or did not exit normally).
int Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the current test again in an X server of its own.
void RerunUnderXvfb() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    EXPECT_EQ(Run({"xvfb-run", "-a", self, filter}), 0)
        << "the test failed in its X server (see its output above)";
}

// Without a display: the test runs again under xvfb-run and this run ends, or it is skipped.
#define NEEDS_A_DISPLAY()                                                                                    \
    if (!HasDisplay()) {                                                                                     \
        if (!OnPath("xvfb-run")) {                                                                           \
            GTEST_SKIP() << "no display, and xvfb-run is not installed to make one";                         \
        }                                                                                                    \
        RerunUnderXvfb();                                                                                    \
        return;                                                                                              \
    }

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
    void SetUp() override {
        UIApplication::Shutdown();
        NSRunLoop::MainRunLoop()->ClaimMainThread();
        AudioSessionSimulation::Reset();
    }
    void TearDown() override { UIApplication::Shutdown(); }

    void Open() {
        host = std::make_unique<WindowedHost>("Gadget");
        host->Install();
        window = std::make_shared<UIWindow>(CGRect(0, 0, 320, 480));
        window->SetBackgroundColor(UIColor::RedColor());
        recorder = std::make_shared<Recorder>(CGRect(20, 40, 100, 100));
        recorder->SetBackgroundColor(UIColor::GreenColor());
        window->AddSubview(recorder);
        window->MakeKeyAndVisible();
        recorder->BecomeFirstResponder();
        Pass();
    }

    bool Pass() { return host->RunOnce(*UIApplication::SharedApplication()); }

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

TEST_F(WindowedHostTest, ClosingTheWindowEndsTheRunLoop) {
    NEEDS_A_DISPLAY();
    Open();
    EXPECT_TRUE(Pass());
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    host->RunMainLoop(*UIApplication::SharedApplication());
    EXPECT_TRUE(UIApplication::SharedApplication()->IsQuitRequested());
}

TEST(ProcessEntryTest, StartsInTheBundleWithSoundOutputAndCallsMain) {
    NEEDS_A_DISPLAY();
    const char* args[] = {"Gadget", "--flag"};
    std::vector<std::string> received;
    bool soundOpened = false;
    const int status = host::RunProgram(2, const_cast<char**>(args), [&](const std::vector<std::string>& a) {
        received = a;
        ALCdevice* device = alcOpenDevice(nullptr);
        soundOpened = device != nullptr;
        if (device) {
            alcCloseDevice(device);
        }
    });
    UIApplication::Shutdown();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, (std::vector<std::string>{"--flag"}));
    EXPECT_TRUE(soundOpened);
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(std::filesystem::current_path(), folder);
    EXPECT_EQ(NSBundle::MainBundlePath(), folder.string());
}

TEST(ProcessEntryTest, WithoutADisplayItSaysSoAndDoesNotCallMain) {
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    bool called = false;
    char name[] = "Gadget";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStderr();
    const int status = host::RunProgram(1, argv, [&](const std::vector<std::string>&) { called = true; });
    const std::string said = testing::internal::GetCapturedStderr();
    if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
    }
    if (!wayland.empty()) {
        setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    }
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(called);
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
}

TEST(DesktopOpenerTest, TheURLReachesTheOpenerAsOneUnreadArgument) {
    const testsupport::TempFolder folder;
    const auto script = folder.File("opener");
    const auto record = folder.File("args");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string url = "https://example.org/a b;$(touch " + folder.File("pwned").string() + ")&c=`id`";
    auto child = host::SpawnOpener(url, script.string());
    ASSERT_TRUE(child);
    int status = 0;
    waitpid(*child, &status, 0);
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    EXPECT_FALSE(std::filesystem::exists(folder.File("pwned")));
    EXPECT_FALSE(host::SpawnOpener("--help", script.string()));
    EXPECT_FALSE(host::SpawnOpener("", script.string()));
}

} // namespace
