// The MarkQ gadget on the whole toy: its pieces, the switch and the beam under the finger, the red glow
// while the beam shows, the top lamp's blink thread on the manual clock, and the order of its exit.
#include "app/MarkQLayer.h"
#include "app/OpenALSound.h"
#include "engine/Director.h"
#include "engine/support/EAGLView.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/host/ManualStepper.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Random.h"
#include "platform/system/Thread.h"
#include "platform/uikit/UITouch.h"
#include "tests/app/ShellSteps.h"
#include "tests/app/ToyFixture.h"
#include "tests/support/CaseName.h"

#include <AL/al.h>
#include <gmock/gmock.h>

#include <optional>

namespace apptest {
namespace {

using namespace shell;
using Limelight::Base::Color;
using Limelight::Base::ColorF;

class MarkQTest : public ToyTest {
protected:
    std::shared_ptr<kelvane::MarkQLayer> Layer() {
        return LayerOf<kelvane::MarkQLayer>(Delegate().SceneMarkQ());
    }
    // Runs the steps inside RunToy after the reveal and the choice of the MarkQ variant. The
    // ASSERT_TRUE returns only from the inner lambda, so a missing or stopped layer skips the
    // steps but does not stop RunToy.
    void RunMarkQ(const std::function<void(kelvane::MarkQLayer&)>& steps) {
        RunToy([&] {
            RunUntilRevealed(app);
            ChooseVariant(app, MarkQButton);
            auto layer = Layer();
            ASSERT_TRUE(layer && layer->IsRunning());
            steps(*layer);
        });
    }
};

// Compares all four channels exactly, with no tolerance; alpha counts too, so the beam's red
// (alpha 200) differs from an opaque red.
bool SameColor(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The layer exists as soon as MarkQButton is tapped but is not yet running; it starts only when
// the flip's entry frame arrives, which the stepper below reaches.
TEST_F(MarkQTest, EntersWithItsPiecesTheBeamHiddenAndTheLampThreadRunning) {
    RunToy([&] {
        RunUntilRevealed(app);
        app.Tap(InfoButton);
        app.Advance(FlipTime);
        app.Tap(MarkQButton);
        const auto built = Layer();
        ASSERT_TRUE(built);
        ASSERT_FALSE(built->IsRunning());

        // The entry comes with a frame: it makes the lamps, lit, and last starts the thread, whose first
        // step darkens the top lamp. Only a first dark wait of 0 ms lets it be lit again at once, and then
        // for less than a lit wait (1 s); so the lamp is followed for a second after the entry, whatever
        // the waits draw.
        const std::int64_t start = platform::Clock::Now();
        // Elapsed manual-clock ticks since `start`, turned into seconds by dividing by the tick
        // count of one second.
        const auto seconds = [&] {
            return double(platform::Clock::Now() - start) / platform::Clock::FromSeconds(1);
        };
        // `entered` is the time of the first pass that finds the layer running; `darkAfterEntry`
        // is the time of the first later pass that finds the top lamp dark.
        std::optional<double> entered, darkAfterEntry;
        bool litAtEntry = false;
        // The span covers the flip, the entry frame and one second more. The callback runs after
        // each stepper pass and samples the lamp.
        platform::host::ManualStepper::Advance(FlipTime + Frame + 1.0, [&] {
            // Passes before the entry frame are ignored, so `entered` marks the first running
            // pass.
            if (!built->IsRunning()) {
                return;
            }
            const bool lit = built->BlinkLamp()->Visible();
            if (!entered) {
                entered = seconds();
                litAtEntry = lit;
            } else if (!lit && !darkAfterEntry) {
                darkAfterEntry = seconds();
            }
        });
        ASSERT_TRUE(entered.has_value()) << "never entered";
        // A lamp already dark at the first running pass has had its first step, so only the lit
        // case has a limit to check.
        if (litAtEntry) {
            ASSERT_TRUE(darkAfterEntry.has_value()) << "lit at entry and still lit a second later";
            EXPECT_LT(*darkAfterEntry - *entered, 1.0) << "lit at entry for longer than a lit wait";
        }

        kelvane::MarkQLayer& layer = *built;
        // One row per sprite. `drawn` is the content size times the scale on each axis, so a row
        // holds however the texture was sized.
        struct Expected {
            const char* name;
            std::shared_ptr<Limelight::Sprite> sprite;
            platform::CGPoint position;
            platform::CGSize drawn;
            std::int32_t z;
            std::optional<bool> visible; // the top lamp's follows its blink
            Color color;
            float rotation;
        };
        // The beam's red has alpha 200, so its pieces match only this colour and not an opaque
        // red.
        const Color white(255, 255, 255, 255), red(255, 0, 0, 200), green(0, 255, 0, 255);
        // The beam and its glow share the lens point (192, 292) and start hidden. Only the beam is
        // rotated, by 42.
        const Expected pieces[] = {
            {"body", layer.Body(), {178, 203}, {140, 440}, 5, true, white, 0},
            {"switch", layer.SwitchHandle(), {133, 232}, {22, 48}, 10, true, white, 0},
            {"beam", layer.Beam(), {192, 292}, {9, 4}, 11, false, red, 42},
            {"beamGlow", layer.BeamGlow(), {192, 292}, {30, 30}, 6, false, red, 0},
            {"lowerLamp", layer.LowerLamp(), {133, 230}, {4, 3}, 6, true, green, 0},
            {"middleLamp", layer.MiddleLamp(), {133, 237}, {4, 3}, 7, true, green, 0},
            {"blinkLamp", layer.BlinkLamp(), {133, 244}, {4, 3}, 8, std::nullopt, green, 0},
        };
        // SCOPED_TRACE adds the piece's name to any failure inside this loop.
        for (const Expected& e : pieces) {
            SCOPED_TRACE(e.name);
            const auto& s = *e.sprite;
            EXPECT_EQ(s.Position(), e.position);
            EXPECT_EQ(
                (platform::CGSize{s.ContentSize().width * s.ScaleX(), s.ContentSize().height * s.ScaleY()}),
                e.drawn);
            EXPECT_EQ(s.ZOrder(), e.z);
            // The top lamp's row holds nullopt, so its visibility is skipped; the blink thread
            // decides it.
            if (e.visible) {
                EXPECT_EQ(s.Visible(), *e.visible);
            }
            EXPECT_TRUE(SameColor(s.Color(), e.color));
            EXPECT_EQ(s.Rotation(), e.rotation);
        }
        // The emitter sits at (153, 408), the point the beam test later samples for glow.
        EXPECT_EQ(layer.Emitter()->Position(), (platform::CGPoint{153, 408}));
        EXPECT_EQ(layer.Emitter()->ZOrder(), 10);
        // At rest the emitter starts blue with zero alpha; a touch away from the gadget changes
        // it, as the beam test shows.
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0, 0, 1, 0)));
        // Mode 1 is the state with the beam hidden; a tap on the lens sets 2, and a second tap
        // sets 1 again.
        EXPECT_EQ(layer.ColourMode(), 1);
        ASSERT_TRUE(layer.BlinkThread());
        EXPECT_TRUE(layer.BlinkThread()->IsAlive());
        // One more frame lets the written picture and the pixel reads below show the entered
        // layer.
        app.Advance(Frame);
        WriteScreen("markq-rest.png");
        // At rest: the two lower lamps green in the switch's window, the handle's brass below them, no red
        // in the lens.
        for (const int y : {230, 237}) {
            // Each y is flipped against a height of 480 before it is read, so layer y 230 reads
            // screen row 250. Green must lead both red and blue by more than 100.
            const Rgb lamp = ScreenAt(133, 480 - y);
            EXPECT_GT(lamp.g, lamp.r + 100) << "lamp at " << y;
            EXPECT_GT(lamp.g, lamp.b + 100) << "lamp at " << y;
        }
        // The brass point (y 220) lies below both lamps; red leading blue by more than 40 is taken
        // as brass.
        const Rgb brass = ScreenAt(133, 480 - 220);
        EXPECT_GT(brass.r, brass.b + 40);
        const Rgb lens = ScreenAt(192, 480 - 292);
        // The lens must not be red-dominant while the beam is hidden.
        EXPECT_LT(lens.r, lens.g + 100);
    });
}

struct SwitchCase {
    const char* name;
    float from;   // y of the switch when the tap comes
    float target; // where the tap sends it
};

// Gives each case its name in gtest's output.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class MarkQSwitchTest : public MarkQTest, public ::testing::WithParamInterface<SwitchCase> {};

// A touch that starts on the handle makes the layer busy and never plays the sound, even after the
// finger leaves. Release alone starts the move.
TEST_P(MarkQSwitchTest, TapSendsTheSwitchAwayFromItsNearerEndInAQuarterSecond) {
    const SwitchCase& c = GetParam();
    RunMarkQ([&](kelvane::MarkQLayer& layer) {
        // The handle is placed directly, so the touch lands on it wherever `from` puts it.
        layer.SwitchHandle()->SetPosition(133, c.from);
        app.TouchDown(ScreenPoint({133, c.from}));
        EXPECT_TRUE(layer.Busy());
        EXPECT_FALSE(Playing(*layer.Sound()));
        app.TouchMove(ScreenPoint({60, 100}));
        EXPECT_FALSE(Playing(*layer.Sound())) << "a touch that began on the switch never sounds";
        app.TouchUp();
        // Release sets the emitter's start colour to green with zero alpha, the same value a touch
        // release gives in the beam test.
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0, 1, 0, 0)));
        // The move's first step comes with the frame after the tap.
        app.Advance(0.25);
        EXPECT_NE(layer.SwitchHandle()->Position().y, c.target) << "still on its way";
        app.Advance(Frame);
        EXPECT_EQ(layer.SwitchHandle()->Position(), (platform::CGPoint{133, c.target}));
        EXPECT_EQ(layer.ColourMode(), 1) << "the switch changes nothing else";
        EXPECT_FALSE(layer.Beam()->Visible());
    });
}

// The ends are 180 and 232, and the midpoint is 206. At 206 or below the handle goes up to 232
// (205.9 and the tie at 206). Just above, at 206.1, it is nearer 232 and goes down to 180.
INSTANTIATE_TEST_SUITE_P(Cases, MarkQSwitchTest,
                         ::testing::Values(SwitchCase{"UpGoesDown", 232, 180},
                                           SwitchCase{"DownGoesUp", 180, 232},
                                           SwitchCase{"HalfwayGoesUp", 206, 232},
                                           SwitchCase{"JustBelowHalfwayGoesUp", 205.9f, 232},
                                           SwitchCase{"JustAboveHalfwayGoesDown", 206.1f, 180}),
                         testsupport::CaseName());

struct AreaCase {
    const char* name;
    platform::CGPoint point;
    bool hits;
};

void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.name;
}

class MarkQSwitchAreaTest : public MarkQTest, public ::testing::WithParamInterface<AreaCase> {};

// A touch inside the area makes the layer busy and stays silent; outside, the sound plays instead.
// The two outcomes are exact opposites.
TEST_P(MarkQSwitchAreaTest, SwitchAreaIsAnOpenRectangle25WideAnd50HighEachSide) {
    const AreaCase& c = GetParam();
    RunMarkQ([&](kelvane::MarkQLayer& layer) {
        app.TouchDown(ScreenPoint(c.point));
        EXPECT_EQ(layer.Busy(), c.hits);
        EXPECT_EQ(Playing(*layer.Sound()), !c.hits);
        app.TouchUp();
    });
}

// The area is centred on (133, 232), so it spans x 108 to 158 and y 182 to 282, with both edges
// excluded. 158 and 282 therefore miss, while 157.9/281.9 and 108.1/182.1 hit.
INSTANTIATE_TEST_SUITE_P(Cases, MarkQSwitchAreaTest,
                         ::testing::Values(AreaCase{"RightEdgeMisses", {158, 232}, false},
                                           AreaCase{"InsideTheUpperRightCornerHits", {157.9f, 281.9f}, true},
                                           AreaCase{"TopEdgeMisses", {133, 282}, false},
                                           AreaCase{"InsideTheLowerLeftCornerHits", {108.1f, 182.1f}, true}),
                         testsupport::CaseName());

TEST_F(MarkQTest, BeamTapShowsTheBeamAndTurnsTheGlowRedASecondTapTurnsItBack) {
    RunMarkQ([&](kelvane::MarkQLayer& layer) {
        // The screen point of the emitter, the centre of the glow samples.
        const platform::CGPoint tip = ScreenPoint({153, 408});
        // Counts the pixels in a 25 patch around the tip that pass `dominant`; each bool result
        // adds 0 or 1.
        const auto glowCount = [&](auto&& dominant) {
            int n = 0;
            for (const Rgb& p : Patch(tip, 25)) {
                n += dominant(p);
            }
            return n;
        };
        // A pixel counts as reddish or bluish only when its channel leads both others by more than
        // 60.
        const auto reddish = [](const Rgb& p) { return p.r > p.g + 60 && p.r > p.b + 60; };
        const auto bluish = [](const Rgb& p) { return p.b > p.r + 60 && p.b > p.g + 60; };

        // The first tap on the lens sets mode 2 and shows the beam and its glow, without sound.
        app.Tap(ScreenPoint({192, 292}));
        EXPECT_EQ(layer.ColourMode(), 2);
        EXPECT_TRUE(layer.Beam()->Visible());
        EXPECT_TRUE(layer.BeamGlow()->Visible());
        EXPECT_FALSE(Playing(*layer.Sound()));

        // A touch away from the gadget at (60, 100) gives the emitter the red start colour and a
        // red-leaning variance.
        app.TouchDown(ScreenPoint({60, 100}));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0.8f, 0, 0, 0.8f)));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColorVar(), ColorF(1, 0.3f, 0.3f, 0.3f)));
        // After 0.3 s the patch must hold more than 100 red pixels and no blue ones.
        app.Advance(0.3);
        WriteScreen("markq-beam-red-glow.png");
        EXPECT_GT(glowCount(reddish), 100);
        EXPECT_EQ(glowCount(bluish), 0);
        app.TouchUp();
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0, 1, 0, 0)));
        // The 1.2 s pause comes before the second lens tap; the blue phase below must then find no
        // reddish pixels in the patch.
        app.Advance(1.2);

        app.Tap(ScreenPoint({192, 292}));
        EXPECT_EQ(layer.ColourMode(), 1);
        EXPECT_FALSE(layer.Beam()->Visible());
        EXPECT_FALSE(layer.BeamGlow()->Visible());
        // In mode 1 the same touch gives a blue start colour with a green-leaning variance.
        app.TouchDown(ScreenPoint({60, 100}));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0, 0, 0.8f, 0.8f)));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColorVar(), ColorF(0.3f, 1, 0.3f, 0.3f)));
        app.Advance(0.3);
        WriteScreen("markq-blue-glow.png");
        EXPECT_GT(glowCount(bluish), 100);
        EXPECT_EQ(glowCount(reddish), 0);
        // Unlike TouchUp, a cancel does not reset the start colour to (0, 1, 0, 0), and no sound
        // plays.
        app.TouchCancel();
        EXPECT_FALSE(Playing(*layer.Sound()));
        EXPECT_TRUE(ColorNear(layer.Emitter()->StartColor(), ColorF(0, 0, 0.8f, 0.8f)))
            << "a cancelled touch leaves the glow";
    });
}

TEST_F(MarkQTest, SwitchDownAndBeamOnPicture) {
    RunMarkQ([&](kelvane::MarkQLayer& layer) {
        // The tap at 232 sends the handle down to 180. The lens tap shows the beam, and 0.25 s
        // plus a Frame completes the switch's move.
        app.Tap(ScreenPoint({133, 232}));
        app.Tap(ScreenPoint({192, 292}));
        app.Advance(0.25 + Frame);
        // The top lamp is forced visible, so the picture does not depend on where the blink thread
        // stands.
        layer.BlinkLamp()->SetVisible(true);
        app.Advance(Frame);
        WriteScreen("markq-down-beam.png");
        // The beam's red shows in the lens; the lamps stay in their sockets above the lowered switch,
        // whose brass now lies below them.
        const Rgb beam = ScreenAt(192, 480 - 292);
        EXPECT_GT(beam.r, beam.g + 100);
        const Rgb lamp = ScreenAt(133, 480 - 237);
        EXPECT_GT(lamp.g, lamp.r + 100);
        // The brass is read at y 170, below the lowered handle at 180.
        const Rgb brass = ScreenAt(133, 480 - 170);
        EXPECT_GT(brass.r, brass.b + 40);
        EXPECT_EQ(layer.SwitchHandle()->Position(), (platform::CGPoint{133, 180}));
    });
}

// The top lamp's visibility over time, sampled after every pass of the manual stepper: each entry is
// (seconds since the start of the recording, visible). The blink thread needs no frame, so none is drawn:
// the passes are the thread's wakes.
std::vector<std::pair<double, bool>> RecordBlinks(const Limelight::Sprite& lamp, double seconds) {
    // While this guard lives no frames are drawn, so every stepper pass comes from the blink
    // thread's wakes.
    const WithoutFrames timingOnly;
    std::vector<std::pair<double, bool>> changes;
    const std::int64_t start = platform::Clock::Now();
    // The first entry holds the state at time 0, so the first span counts from the start of the
    // recording.
    bool last = lamp.Visible();
    changes.emplace_back(0, last);
    platform::host::ManualStepper::Advance(seconds, [&] {
        const bool now = lamp.Visible();
        // Only changes are stored, so the entries alternate between lit and dark.
        if (now != last) {
            changes.emplace_back(double(platform::Clock::Now() - start) / platform::Clock::FromSeconds(1),
                                 now);
            last = now;
        }
    });
    return changes;
}

TEST_F(MarkQTest, TopLampIsDarkUpToTwoSecondsThenLitUpToOneOverAndOver) {
    RunMarkQ([&](kelvane::MarkQLayer& layer) {
        const auto changes = RecordBlinks(*layer.BlinkLamp(), 30);
        // Over 20 changes in 30 s means the lamp keeps blinking and was not stepped only once.
        ASSERT_GT(changes.size(), 20u);
        double longestDark = 0;
        for (std::size_t i = 1; i < changes.size(); ++i) {
            const double span = changes[i].first - changes[i - 1].first;
            const bool wasLit = changes[i - 1].second;
            // The gap between change i-1 and change i is how long state i-1 lasted. A lit state
            // must end within 1 s and a dark one within 2 s.
            EXPECT_LT(span, wasLit ? 1.0 : 2.0) << "span " << i;
            const double ms = span * 1000;
            // Spans must be whole milliseconds, within 1e-6 ms after scaling.
            EXPECT_NEAR(ms, std::round(ms), 1e-6) << "whole milliseconds";
            if (!wasLit) {
                longestDark = std::max(longestDark, span);
            }
        }
        // At least one dark span over 1 s shows the dark waits use the wider range and not the lit
        // one.
        EXPECT_GT(longestDark, 1.0) << "dark times reach beyond the lit ones' range";
        EXPECT_TRUE(layer.LowerLamp()->Visible());
        EXPECT_TRUE(layer.MiddleLamp()->Visible());
    });
}

// Each wait draws from a generator seeded with the clock's time in milliseconds when the wait begins: the
// thread begins the next wait at the moment it changes the lamp.
TEST_F(MarkQTest, EachBlinkWaitIsDrawnFromTheMillisecondOfItsStart) {
    RunMarkQ([&](kelvane::MarkQLayer& layer) {
        const std::int64_t start = platform::Clock::Now();
        const auto changes = RecordBlinks(*layer.BlinkLamp(), 10);
        ASSERT_GT(changes.size(), 4u);
        // Entry 0 is the start of the recording, not a change, and the last change's wait is
        // unfinished, so both are left out.
        for (std::size_t i = 1; i + 1 < changes.size(); ++i) {
            const std::int64_t at = start + platform::Clock::FromSeconds(changes[i].first);
            const bool lit = changes[i].second;
            // The seed is the change's tick count in whole milliseconds, cut to 32 bits.
            const auto seed = static_cast<std::uint32_t>(at / platform::Clock::TicksPerMillisecond);
            // A change to lit begins a lit wait drawn with bound 1000; a change to dark begins a
            // dark wait drawn with bound 2000.
            const int expected = platform::Random(seed).Next(lit ? 1000 : 2000);
            EXPECT_NEAR((changes[i + 1].first - changes[i].first) * 1000, expected, 1e-3) << "wait " << i;
        }
    });
}

TEST_F(MarkQTest, LeavingStopsTheBlinkThreadAtOnceAndTheLampChangesNoMore) {
    RunMarkQ([&](kelvane::MarkQLayer& layer) {
        {
            // Half a second passes without frames, so the thread is mid-wait when the variant
            // changes; the guard ends before the switch's frames.
            const WithoutFrames timingOnly;
            app.Advance(0.5);
        }
        // Choosing another variant stops the layer, and the stop request reaches the thread at
        // once, before any settling.
        ChooseVariant(app, Mark7Button);
        EXPECT_FALSE(layer.IsRunning());
        EXPECT_TRUE(layer.BlinkThread()->IsStopRequested());
        // Settle lets the thread leave its wait; only after it is the thread no longer alive.
        app.Settle();
        EXPECT_FALSE(layer.BlinkThread()->IsAlive());
        const bool lamp = layer.BlinkLamp()->Visible();
        // A single entry means five seconds passed with no change after the thread ended.
        const auto changes = RecordBlinks(*layer.BlinkLamp(), 5);
        EXPECT_EQ(changes.size(), 1u);
        EXPECT_EQ(layer.BlinkLamp()->Visible(), lamp);
        EXPECT_TRUE(layer.Sound()->Source() == 0) << "the sound is disposed";
    });
}

// The exit's order shows when the sound's disposal fails (the audio session has gone): the steps before
// it are done, the ones after it are not, until the next frame's switch tries again.
struct ExitCase {
    const char* name;
    platform::CGPoint button;
    bool stillInTouchDispatch;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

// The case sets which variant to leave from and whether that layer still takes touches while its
// disposal fails.
class ExitOrderTest : public MarkQTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitOrderTest, FailedDisposalShowsWhatTheExitDidBeforeIt) {
    const ExitCase& c = GetParam();
    std::vector<std::string> console;
    // Console lines are captured so the failing session call can be found.
    platform::Console::Capture capture([&](const std::string& line) { console.push_back(line); });
    RunToy([&] {
        RunUntilRevealed(app);
        ChooseVariant(app, c.button);
        // Both MarkQ and Mark6 are VariantLayers; `markQ` stays null for Mark6, so its check is
        // skipped.
        auto layer = std::dynamic_pointer_cast<kelvane::VariantLayer>(
            LayerOf<Limelight::Base::Node>(Limelight::Director::Shared().RunningScene()));
        ASSERT_TRUE(layer);
        auto markQ = std::dynamic_pointer_cast<kelvane::MarkQLayer>(layer);

        app.Tap(InfoButton);
        app.Advance(FlipTime);
        app.Tap(Mark7Button);
        // Reset makes the session forget its initialisation, so the sound's deactivation fails
        // during the next frame's exit.
        platform::AudioSessionSimulation::Reset();
        app.Advance(Frame);
        EXPECT_THAT(console, ::testing::Contains(::testing::HasSubstr("AudioSessionSetActive(false)")));
        // The failure stops the exit before the node's own exit runs, so the layer still counts as
        // running.
        EXPECT_TRUE(layer->IsRunning()) << "the node's own exit has not run";
        if (markQ) {
            EXPECT_TRUE(markQ->BlinkThread()->IsStopRequested()) << "the thread is stopped first";
        }
        // Whether the layer still takes touches: hand one straight to the drawing view.
        auto view = Limelight::Director::Shared().OpenGLView();
        // The touch goes straight to the drawing view, bypassing the app helpers, so it tests only
        // the layer's touch registration.
        auto touch = std::make_shared<platform::UITouch>(view, ScreenPoint({60, 420}), 0.0);
        view->TouchesBegan({touch}, nullptr);
        view->TouchesEnded({touch}, nullptr);
        // A pitch of 1.25 after the touch shows the layer still took it. MarkQ, which disposes
        // first, still does; Mark6, which leaves touch dispatch first, does not.
        EXPECT_EQ(layer->Pitch() == 1.25f, c.stillInTouchDispatch);

        // Initialising the session again lets the next frame's switch dispose the sound and finish
        // the exit.
        platform::AudioSessionInitialize(nullptr, nullptr, nullptr, nullptr);
        app.Advance(Frame);
        EXPECT_FALSE(layer->IsRunning()) << "the next frame's switch completes the exit";
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitOrderTest,
                         ::testing::Values(ExitCase{"MarkQDisposesBeforeLeavingTouchDispatch", MarkQButton,
                                                    true},
                                           ExitCase{"Mark6LeavesTouchDispatchFirst", Mark6Button, false}),
                         testsupport::CaseName());

} // namespace
} // namespace apptest
