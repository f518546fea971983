// The picture is never stale: the whole toy takes a long random walk (touches, moves and lifts, taps on
// its buttons and gadgets, shakes, the description page and the variant switches, the help alerts, the
// background and back), and after every step the screen it shows equals, pixel for pixel, the screen of
// a full redraw of the same moment. The seed is fixed and printed; GADGET_WALK_SEED sets another.
#include "engine/Director.h"
#include "platform/system/Clock.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/ToyFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace apptest {
namespace {

using namespace shell;

constexpr std::uint32_t DefaultSeed = 20261216;
// The steps of the walk: many passes through every state of the toy. Under the address sanitizer (GL
// through softpipe, every step many times slower) a shorter walk of the same kind.
#if defined(__SANITIZE_ADDRESS__)
constexpr int Steps = 100;
#else
constexpr int Steps = 1000;
#endif

std::uint32_t WalkSeed() {
    if (const char* text = std::getenv("GADGET_WALK_SEED"); text != nullptr && *text != '\0') {
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    }
    return DefaultSeed;
}

std::vector<std::uint32_t> ScreenWords(testsupport::HeadlessApp& app) {
    const std::uint32_t* data = app.Screen().Data();
    return {data, data + std::size_t(platform::host::ScreenWidth) * platform::host::ScreenHeight};
}

class PictureWalkTest : public ToyTest {
protected:
    // One more frame at this moment, as the frame timer runs it; then the screen it leaves against the
    // screen of a full redraw of the same state. Empty when they are equal, else where they differ.
    std::string CompareWithRedraw() {
        Limelight::Director::Shared().MainLoop();
        app.ComposeAndPresent();
        const std::vector<std::uint32_t> shown = ScreenWords(app);
        Limelight::Director::Shared().RedrawForTesting();
        app.ComposeAndPresent();
        const std::vector<std::uint32_t> redrawn = ScreenWords(app);
        std::size_t differing = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != redrawn[i] && differing++ == 0) {
                first = i;
            }
        }
        if (differing == 0) {
            return {};
        }
        const int x = int(first % platform::host::ScreenWidth);
        const int y = int(first / platform::host::ScreenWidth);
        char text[160];
        std::snprintf(text, sizeof text, "%zu pixels differ; the first at (%d, %d): shown %08x, redrawn %08x",
                      differing, x, y, unsigned(shown[first]), unsigned(redrawn[first]));
        return text;
    }
};

TEST_F(PictureWalkTest, TheShownPictureAlwaysEqualsAFullRedraw) {
    const std::uint32_t seed = WalkSeed();
    std::cout << "picture walk: seed " << seed << ", " << Steps << " steps (GADGET_WALK_SEED sets the seed)"
              << std::endl;
    RunToy([&] {
        RunUntilRevealed(app);
        std::mt19937 random(seed);
        const auto chance = [&](int percent) { return int(random() % 100) < percent; };
        const auto anyPoint = [&] { return platform::CGPoint{float(random() % 320), float(random() % 480)}; };
        // Where the buttons and the gadgets' controls are, and places on the gadgets.
        const platform::CGPoint places[] = {
            InfoButton,
            HelpButton,
            NoSoundButton,
            Mark6Button,
            Mark7Button,
            MarkQButton,
            SupportButton,
            MakerButton,
            ScreenPoint({159, 176}),
            ScreenPoint({160, 396}),
            ScreenPoint({160, 300}),
            ScreenPoint({60, 100}),
            ScreenPoint({260, 420}),
        };
        bool fingerDown = false;
        std::deque<std::string> recent;
        // What the walk went through, printed at its end.
        std::map<std::string, int> seen;
        std::string mode = Delegate().CurrentMode();
        for (int step = 0; step < Steps; ++step) {
            std::string what;
            const int kind = int(random() % 100);
            if (const auto alert = app.Application().VisibleAlert(); alert && kind < 30) {
                const platform::CGRect box = alert->CancelButton()->Frame();
                app.Tap(
                    alert->CancelButton()->ConvertPointToScreen({box.size.width / 2, box.size.height / 2}));
                what = "dismiss the alert";
            } else if (fingerDown && kind < 45) {
                const platform::CGPoint p = anyPoint();
                app.TouchMove(p);
                what = "move to (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
            } else if (fingerDown && kind < 70) {
                app.TouchUp();
                fingerDown = false;
                what = "lift";
            } else if (fingerDown) {
                what = "hold";
            } else if (kind < 25) {
                const platform::CGPoint p = chance(50) ? places[random() % std::size(places)] : anyPoint();
                app.TouchDown(p);
                fingerDown = true;
                what = "press at (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
            } else if (kind < 60) {
                const platform::CGPoint p = places[random() % std::size(places)];
                app.Tap(p);
                what = "tap at (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
            } else if (kind < 68) {
                app.Shake();
                what = "shake";
            } else if (kind < 74) {
                // In the background no frame runs and nothing is composed, as with a hidden window; the
                // clock and the threads go on.
                const double away = 0.1 + double(random() % 100) / 100.0;
                platform::Clock::Advance(platform::Clock::FromSeconds(away));
                app.Settle();
                app.Application().SendBecameActive();
                what = "to the background for " + std::to_string(away) + " s and back";
            } else {
                what = "wait";
            }
            // Mostly a few frames, sometimes long enough for a flip, a fade or a glow to run out.
            const int frames = chance(90) ? 1 + int(random() % 4) : 10 + int(random() % 40);
            app.Advance(frames * Frame);
            recent.push_back(what + ", then " + std::to_string(frames) + " frames");
            ++seen[what.substr(0, what.find(' '))];
            seen["alert shown"] += app.Application().VisibleAlert() != nullptr;
            seen["paused (page shown)"] += Limelight::Director::Shared().IsPaused();
            if (Delegate().CurrentMode() != mode) {
                mode = Delegate().CurrentMode();
                ++seen["variant switch"];
            }
            if (recent.size() > 8) {
                recent.pop_front();
            }
            const std::string difference = CompareWithRedraw();
            if (!difference.empty()) {
                std::string history;
                for (const std::string& line : recent) {
                    history += "\n  " + line;
                }
                FAIL() << "seed " << seed << ", step " << step << ": " << difference
                       << "; the last steps:" << history;
            }
        }
        if (fingerDown) {
            app.TouchUp();
        }
        std::cout << "picture walk: steps after which";
        for (const auto& [name, count] : seen) {
            std::cout << " " << name << " " << count << ";";
        }
        std::cout << std::endl;
    });
}

} // namespace
} // namespace apptest
