// The process entry: with a display it starts in the bundle's folder with sound output and calls Main;
// without one, or against displays that cannot show a window, it refuses with exit status 2 and says
// which display it could not open, in its one line on standard error (no library's beside it), unless the
// user named SDL's video driver, which then runs.
#include "platform/host/ProcessEntry.h"

#include "platform/audiotoolbox/AudioDeviceWork.h"
#include "platform/audiotoolbox/AudioOutputOpener.h"
#include "platform/audiotoolbox/AudioOutputStart.h"
#include "platform/audiotoolbox/DefaultAudioOutput.h"
#include "platform/foundation/NSBundle.h"
#include "platform/quartz/EglContext.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildTest.h"
#include "tests/support/NeedsDisplay.h"
#include "tests/support/OpenerSettles.h"
#include "tests/support/SilentOutputChecks.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform;

struct DisplayCase {
    const char* name;
    const char* display;     // DISPLAY, null for unset
    const char* wayland;     // WAYLAND_DISPLAY, null for unset
    const char* videoDriver; // SDL_VIDEODRIVER, null for unset
    int status;
    const char* said; // a part of standard error, null when Main runs
};

// Each runs without XDG_RUNTIME_DIR, of which libwayland-client complains as SDL tries its Wayland driver.
const DisplayCase DisplayCases[] = {
    {"UnreachableXDisplayFallsBackToNothing", ":55", nullptr, nullptr, 2, "cannot open the X display :55 ("},
    {"UnreachableDisplayOfTheDriverAskedFor", ":55", nullptr, "x11", 2, "cannot open the X display :55: "},
    {"WaylandDisplayWithoutItsRuntimeFolder", nullptr, "gadget-none", nullptr, 2,
     "cannot open the Wayland display gadget-none (libwayland: XDG_RUNTIME_DIR is invalid or not set in the "
     "environment; SDL could only fall back to its '"},
    {"WaylandDriverAskedForWithoutItsRuntimeFolder", nullptr, "gadget-none", "wayland", 2,
     "cannot open the Wayland display gadget-none: wayland not available (libwayland: XDG_RUNTIME_DIR is "
     "invalid or not set in the environment); "},
    {"OffscreenDriverAskedFor", ":55", nullptr, "offscreen", 0, nullptr},
    {"DummyDriverAskedForWithoutADisplay", nullptr, nullptr, "dummy", 0, nullptr},
};

class ProcessEntryDisplayTest : public ::testing::TestWithParam<DisplayCase> {
protected:
    void SetUp() override {
        for (auto& [name, value] : saved) {
            if (const char* now = std::getenv(name)) {
                value = now;
            }
        }
        directory = std::filesystem::current_path();
        AudioOutputOpener::UseForTests([this] {
            ++opens;
            return DefaultAudioOutput::OpenDevice();
        });
    }
    void TearDown() override {
        ASSERT_OPENER_SETTLES("the test's last open");
        AudioOutputOpener::UseForTests({});
        for (auto& [name, value] : saved) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
        std::filesystem::current_path(directory);
        UIApplication::Shutdown();
    }

    static void Put(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    std::pair<const char*, std::optional<std::string>> saved[4] = {
        {"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}, {"XDG_RUNTIME_DIR", {}}};
    std::filesystem::path directory;
    std::atomic<int> opens{0};
};

TEST_P(ProcessEntryDisplayTest, RefusesADisplayThatShowsNothingUnlessTheDriverWasAskedFor) {
    const DisplayCase& row = GetParam();
    Put("DISPLAY", row.display);
    Put("WAYLAND_DISPLAY", row.wayland);
    Put("SDL_VIDEODRIVER", row.videoDriver);
    Put("XDG_RUNTIME_DIR", nullptr);
    char name[] = "program";
    char* argv[] = {name, nullptr};
    bool called = false;
    testing::internal::CaptureStderr();
    const int status = host::RunProgram(1, argv, [&](const std::vector<std::string>&) {
        called = true;
        // However slow the machine, the run ends with no open in flight, and returns.
        OPENER_SETTLES_OR_THE_PROCESS_ENDS("the start-up's open, before Main returns");
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, row.status) << said;
    EXPECT_EQ(called, row.said == nullptr);
    EXPECT_EQ(OpenAudioOutputDevices(), 0u) << "the run left a sound output open";
    // A refused display starts no sound output; a run starts one.
    EXPECT_EQ(opens, row.said ? 0 : 1);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL was left started";
    if (row.said) {
        EXPECT_NE(said.find(std::string(": ") + row.said), std::string::npos) << said;
        EXPECT_NE(said.find("; run it on a desktop, or under xvfb-run"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "not the program's line alone:\n" << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, ProcessEntryDisplayTest, ::testing::ValuesIn(DisplayCases),
                         testsupport::CaseName());

TEST(ProcessEntryTest, StartsInTheBundleWithSoundOutputAndCallsMain) {
    NEEDS_A_DISPLAY();
    const char* args[] = {"Gadget", "--flag"};
    std::vector<std::string> received;
    bool soundOpened = false;
    bool drawable = false;
    const int status = host::RunProgram(2, const_cast<char**>(args), [&](const std::vector<std::string>& a) {
        received = a;
        // Main's first GL context, as the toy's: it takes the display the start-up's worker opens.
        const EglContext context;
        drawable = context.MakeCurrent() && EglContext::ClearCurrent();
        // The output started for the first sound is there to take, opened (waited for here, so that a
        // slow machine cannot make it late).
        OPENER_SETTLES_OR_THE_PROCESS_ENDS("the start-up's open, before the first sound");
        const DefaultAudioOutput started = DefaultAudioOutput::Open();
        soundOpened = !started.IsSilent() && started.Context() != nullptr;
    });
    UIApplication::Shutdown();
    // The start ended with the run: another may begin. Its open is waited for, so that the process
    // never ends with a worker inside OpenAL, however slow the machine.
    EXPECT_NO_THROW(AudioOutputStart());
    ASSERT_OPENER_SETTLES("the second start's open");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(received, (std::vector<std::string>{"--flag"}));
    EXPECT_TRUE(soundOpened);
    EXPECT_TRUE(drawable);
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(std::filesystem::current_path(), folder);
    EXPECT_EQ(NSBundle::MainBundlePath(), folder.string());
}

struct EndCase {
    const char* name;
    bool openHeldUp;   // the sound output is still opening on a worker when Main returns
    bool deviceHeldUp; // a device's close is held up on the device worker when Main returns
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessEndTest : public ::testing::TestWithParam<EndCase> {};

constexpr const char* HeldLine =
    "a sound device was still closing after 500 ms; ending without waiting for it";

// In a child, since the run may end the process.
TEST_P(ProcessEndTest, AWorkerStillInOpenALEndsTheProcessWithoutStaticDestructorsOtherwiseItReturns) {
    const EndCase& c = GetParam();
    const auto child = testsupport::RunChildTest("ProcessEndChild.Runs",
                                                 {{"SDL_VIDEODRIVER", "dummy"},
                                                  {"ALSOFT_DRIVERS", "null"},
                                                  {"GADGET_OPEN_HELD_UP", c.openHeldUp ? "1" : "0"},
                                                  {"GADGET_DEVICE_HELD_UP", c.deviceHeldUp ? "1" : "0"}});
    const auto ended = std::chrono::steady_clock::now().time_since_epoch();
    EXPECT_EQ(child.status, 0) << child.output;
    // Written without a line end: the early end flushes it.
    EXPECT_THAT(child.output, ::testing::HasSubstr("Main ran."));
    const bool heldUp = c.openHeldUp || c.deviceHeldUp;
    const bool returned = child.output.find("RunProgram returned") != std::string::npos;
    const bool destructed = child.output.find("static destructors ran") != std::string::npos;
    EXPECT_EQ(returned, !heldUp) << child.output;
    EXPECT_EQ(destructed, !heldUp) << child.output;
    // One line for a device still held, none otherwise.
    const auto first = child.output.find(HeldLine);
    EXPECT_EQ(first != std::string::npos, c.deviceHeldUp) << child.output;
    EXPECT_EQ(child.output.find(HeldLine, first + 1), std::string::npos) << child.output;
    // The end waits a bounded time after Main: far less than a stuck worker's for ever, far more than a
    // loaded machine adds to the bound.
    const auto at = child.output.find("Main returned at ");
    ASSERT_NE(at, std::string::npos) << child.output;
    const auto mainReturned = std::chrono::nanoseconds(std::stoll(child.output.substr(at + 17)));
    EXPECT_LT(ended - mainReturned, std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(Ends, ProcessEndTest,
                         ::testing::Values(EndCase{"OpenInFlight", true, false},
                                           EndCase{"OpenDone", false, false},
                                           EndCase{"DeviceCloseHeldUp", false, true}),
                         testsupport::CaseName());

TEST(ProcessEndChild, Runs) {
    ONLY_IN_A_CHILD_PROCESS();
    static const struct Marker {
        ~Marker() { std::fputs("static destructors ran\n", stdout); }
    } marker;
    const bool heldUp = testsupport::ChildSetting("GADGET_OPEN_HELD_UP") == "1";
    const bool deviceHeldUp = testsupport::ChildSetting("GADGET_DEVICE_HELD_UP") == "1";
    // A wait that never ends, as a sound server that never answers holds one.
    static const auto forEver = [] {
        static std::mutex lock;
        std::unique_lock guard(lock);
        std::condition_variable().wait(guard, [] { return false; });
    };
    if (heldUp) {
        // The end of the run waits for the open only briefly.
        AudioOutputOpener::UseForTests(
            [] {
                forEver();
                return DefaultAudioOutput();
            },
            testsupport::ShortOpenBound);
    }
    char name[] = "Gadget";
    char* argv[] = {name, nullptr};
    const int status = host::RunProgram(1, argv, [heldUp, deviceHeldUp](const std::vector<std::string>&) {
        if (!heldUp) {
            ASSERT_OPENER_SETTLES("the start-up's open, before Main returns");
        }
        if (deviceHeldUp) {
            // A sound's output, disposed: its close is posted and held.
            platform::AudioDeviceWork::BeforeEachJobForTests(forEver);
            DefaultAudioOutput output = DefaultAudioOutput::Open();
            ASSERT_NE(output.Device(), nullptr);
        }
        std::cout << "Main ran.";
        std::cout << "Main returned at " << std::chrono::steady_clock::now().time_since_epoch().count()
                  << "\n";
    });
    UIApplication::Shutdown();
    std::cout << "RunProgram returned " << status << std::endl;
    testsupport::ChildTestDone(false);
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

} // namespace
