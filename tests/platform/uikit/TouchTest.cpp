// Touches from the host to views: hit testing, one touch object per finger through all its phases,
// buttons' touch-down and touch-up-inside, the multiple-touch switch, and modal alerts.
#include "platform/system/Errors.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/CaseName.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;

// Logs every touch callback with the touch object it carried.
class LoggingView : public UIView {
public:
    // The log is held by reference, so the vector it names must outlive the view; in TouchTest it
    // is the fixture's own member.
    LoggingView(std::string name, CGRect frame, std::vector<std::string>& log)
        : UIView(frame)
        , name(std::move(name))
        , log(log) {}
    // All four phases go through Note, so the log reads in the order the view saw them.
    void TouchesBegan(const NSSet<UITouch>& t, UIEvent*) override { Note("began", t); }
    void TouchesMoved(const NSSet<UITouch>& t, UIEvent*) override { Note("moved", t); }
    void TouchesEnded(const NSSet<UITouch>& t, UIEvent*) override { Note("ended", t); }
    void TouchesCancelled(const NSSet<UITouch>& t, UIEvent*) override { Note("cancelled", t); }
    // Every touch object delivered, one entry per touch per callback; tests compare these pointers
    // to see whether the same object came back.
    std::vector<std::shared_ptr<UITouch>> touches;

private:
    // Logs the touch's location in this view's coordinates, cut to whole numbers; back sits at the
    // window's origin, so a touch at (12, 25) on screen logs as 12,25.
    void Note(const char* phase, const NSSet<UITouch>& set) {
        for (const auto& touch : set) {
            CGPoint p = touch->LocationInView(this);
            log.push_back(name + " " + phase + " " + std::to_string(int(p.x)) + "," +
                          std::to_string(int(p.y)));
            touches.push_back(touch);
        }
    }
    std::string name;
    std::vector<std::string>& log;
};

class TouchTest : public ::testing::Test {
protected:
    // Back covers the whole window and holds the button, so the button spans x 140 to 180 and y
    // 160 to 190 on screen; (159, 176) lands at (19, 16) in it.
    void SetUp() override {
        window = std::make_shared<UIWindow>(CGRect(0, 0, 320, 480));
        back = std::make_shared<LoggingView>("back", CGRect(0, 0, 320, 480), log);
        window->AddSubview(back);
        button = std::make_shared<UIButton>(CGRect(140, 160, 40, 30));
        button->TouchDown().Subscribe([this](UIControl&) { log.push_back("button down"); });
        button->TouchUpInside().Subscribe([this](UIControl&) { log.push_back("button up inside"); });
        back->AddSubview(button);
        window->MakeKeyAndVisible();
    }
    // The logged touches hold their view: break that cycle.
    void TearDown() override { back->touches.clear(); }

    testsupport::HeadlessApp app;
    std::vector<std::string> log;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LoggingView> back;
    std::shared_ptr<UIButton> button;
};

// Lifting the finger reports the last place it moved to, 12,25; a tap adds a began and an ended,
// so index 3 is the new finger's first touch.
TEST_F(TouchTest, OneTouchObjectArrivesInEveryPhaseOfAFinger) {
    app.TouchDown({10, 20});
    app.TouchMove({12, 25});
    app.TouchUp();
    EXPECT_EQ(log, (std::vector<std::string>{"back began 10,20", "back moved 12,25", "back ended 12,25"}));
    ASSERT_EQ(back->touches.size(), 3u);
    EXPECT_EQ(back->touches[0], back->touches[1]);
    EXPECT_EQ(back->touches[1], back->touches[2]);
    EXPECT_EQ(back->touches[2]->Phase(), UITouchPhase::Ended);
    // A new finger is a new touch object.
    app.Tap({30, 30});
    EXPECT_NE(back->touches[3], back->touches[0]);
}

// release is the screen point the finger moves to before it lifts; expected is the whole log the
// press leaves.
struct ButtonCase {
    const char* name;
    CGPoint release;
    std::vector<std::string> expected;
};

void PrintTo(const ButtonCase& row, std::ostream* out) {
    *out << row.name;
}

class ButtonTouchTest : public TouchTest, public ::testing::WithParamInterface<ButtonCase> {};

// The press starts at (19, 16) in the button; the highlight follows whether the finger is inside
// its bounds and goes off when the finger lifts.
TEST_P(ButtonTouchTest, TouchUpInsideOnlyWhenReleasedInside) {
    app.TouchDown({159, 176});
    EXPECT_TRUE(button->IsHighlighted());
    app.TouchMove(GetParam().release);
    // JustOutside moves to (40, 20) in the button, its right edge, which the expected log treats
    // as outside: no touch-up-inside.
    EXPECT_EQ(button->IsHighlighted(),
              button->Bounds().Contains(button->ConvertPointFromScreen(GetParam().release)));
    app.TouchUp();
    EXPECT_FALSE(button->IsHighlighted());
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, ButtonTouchTest,
    ::testing::Values(ButtonCase{"Inside", {170, 180}, {"button down", "button up inside"}},
                      ButtonCase{"JustOutside", {180, 180}, {"button down"}},
                      ButtonCase{"FarAway", {10, 10}, {"button down"}}),
    testsupport::CaseName());

// Each tap aims at the button: a hidden cover, a cover ignoring interaction and an image view on
// top all let it through, until the button itself is hidden and back gets the touch.
TEST_F(TouchTest, HiddenViewsAndViewsIgnoringInteractionAreNeverHit) {
    auto cover = std::make_shared<UIView>(CGRect(0, 0, 320, 480));
    back->AddSubview(cover);
    cover->SetHidden(true);
    app.Tap({159, 176});
    cover->SetHidden(false);
    cover->SetUserInteractionEnabled(false);
    app.Tap({159, 176});
    // An image view ignores interaction by default; so does everything inside a view that ignores it.
    back->AddSubview(std::make_shared<UIImageView>(CGRect(0, 0, 320, 480)));
    app.Tap({159, 176});
    button->SetHidden(true);
    app.Tap({159, 176});
    EXPECT_EQ(log, (std::vector<std::string>{"button down", "button up inside", "button down",
                                             "button up inside", "button down", "button up inside",
                                             "back began 159,176", "back ended 159,176"}));
    // With back ignoring interaction, neither back nor the button inside it is hit, so the tap
    // adds nothing to the 8 lines.
    back->SetUserInteractionEnabled(false);
    app.Tap({10, 10});
    EXPECT_EQ(log.size(), 8u);
}

// Without multiple touch, finger 1's whole life goes unreported while finger 0 is down; with it,
// each finger begins and ends at its own point, ending in the order lifted.
TEST_F(TouchTest, SecondFingerOnAViewWithoutMultipleTouchIsIgnoredUntilItLifts) {
    app.TouchDown({10, 10}, 0);
    app.TouchDown({50, 50}, 1);
    app.TouchMove({55, 55}, 1);
    app.TouchUp(1);
    app.TouchUp(0);
    EXPECT_EQ(log, (std::vector<std::string>{"back began 10,10", "back ended 10,10"}));
    log.clear();
    back->SetMultipleTouchEnabled(true);
    app.TouchDown({10, 10}, 0);
    app.TouchDown({50, 50}, 1);
    app.TouchUp(1);
    app.TouchUp(0);
    EXPECT_EQ(log, (std::vector<std::string>{"back began 10,10", "back began 50,50", "back ended 50,50",
                                             "back ended 10,10"}));
}

// The first alert shows and the second waits in the application's queue; the finger already down
// is cancelled at the point it began.
TEST_F(TouchTest, AlertCapturesTouchesWhileShownAndAlertsWaitTheirTurn) {
    app.TouchDown({10, 10});
    auto first = std::make_shared<UIAlertView>("Help", "How to use the gadget.", "OK");
    auto second = std::make_shared<UIAlertView>("Muted", "The sound is off.", "OK");
    first->Show();
    second->Show();
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());
    EXPECT_EQ(app.Application().WaitingAlertCount(), 1u);
    // The touch in progress was cancelled; the finger's later phases and taps outside the box do nothing.
    app.TouchMove({20, 20});
    app.TouchUp();
    app.Tap({159, 176});
    app.Tap({5, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"back began 10,10", "back cancelled 10,10"}));

    // The cancel button's centre on screen: its frame is taken as relative to the alert's box, so
    // the box origin is added. The second tap reuses the point, so the second alert's button must
    // sit at the same place.
    CGRect box = first->Frame();
    CGRect buttonFrame = first->CancelButton()->Frame();
    CGPoint onButton{box.X() + buttonFrame.X() + buttonFrame.Width() / 2,
                     box.Y() + buttonFrame.Y() + buttonFrame.Height() / 2};
    app.Tap(onButton);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_TRUE(second->IsVisible());
    app.Tap(onButton);
    EXPECT_EQ(app.Application().VisibleAlert(), nullptr);
    app.Tap({159, 176});
    EXPECT_EQ(log.back(), "button up inside");
}

// An alert built on the stack, not held by a shared_ptr, is refused by Show.
TEST_F(TouchTest, AlertMustBeSharedToShow) {
    UIAlertView onStack("Title", "Message", "OK");
    EXPECT_THROW(onStack.Show(), InvalidOperationException);
}

} // namespace
