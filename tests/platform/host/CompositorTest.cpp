// The compositor on the headless host: GL pictures at their view's frame, hidden and covered views,
// image views with alpha, alerts, flips over time, and composing only when something changed.
#include "platform/host/Compositor.h"
#include "engine/support/GLES.h"
#include "engine/support/GLFramebuffer.h"
#include "platform/coregraphics/CGColorSpace.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "tests/support/CaseName.h"
#include "tests/support/HeadlessApp.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PixelMatchers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace {

using namespace platform;
using Rgb = std::array<int, 3>;

// The colours the tests expect on screen, as 0 to 255 red, green and blue; every check compares
// through PixelNear with a tolerance of a few units, so rounding in blending and conversion still
// passes.
constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Green{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};

// A view whose layer is a CAEAGLLayer; Drawable casts the view's layer to that type for
// RenderbufferStorage, and with a plain layer the cast would yield null.
class GLView : public UIView {
public:
    using UIView::UIView;
    std::shared_ptr<CALayer> LayerClass() const override { return std::make_shared<CAEAGLLayer>(); }
};

// A GL drawing view's buffers, as the engine's drawing view makes them.
class Drawable {
public:
    // The order matters: the context is made current first because Generate and every gl call act
    // on the current context, the renderbuffer must be bound before its storage is taken from the
    // layer, and only then is it attached to the framebuffer.
    explicit Drawable(const std::shared_ptr<UIView>& view)
        : context(std::make_shared<EAGLContext>(kEAGLRenderingAPIOpenGLES1)) {
        EAGLContext::SetCurrentContext(context);
        colour = Limelight::Support::GLRenderbuffer::Generate();
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, colour.Name());
        // The storage comes from the view's CAEAGLLayer, which ties this renderbuffer to the view;
        // ok keeps the result so a test can stop before presenting into nothing.
        ok = context->RenderbufferStorage(GL_RENDERBUFFER_OES,
                                          std::dynamic_pointer_cast<CAEAGLLayer>(view->Layer()));
        framebuffer = Limelight::Support::GLFramebuffer::Generate();
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.Name());
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                     colour.Name());
    }
    // Both GL objects are reset while their context is still current, and the current context is
    // cleared last so no later test inherits it.
    ~Drawable() {
        framebuffer.Reset();
        colour.Reset();
        EAGLContext::SetCurrentContext(nullptr);
    }
    // Clears to `top` above GL row `split` and to `bottom` below it, then presents.
    void Present(Rgb bottom, Rgb top, int split) {
        // The whole buffer is cleared to `bottom` first; the scissor then limits the second clear
        // to rows from `split` upward. GL counts rows from the bottom, so on an 80-row view a
        // split of 40 colours the lower 40 screen rows with `bottom`. The 4096 width and height
        // only need to reach past any view here.
        glClearColor(bottom[0] / 255.0f, bottom[1] / 255.0f, bottom[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, split, 4096, 4096);
        glClearColor(top[0] / 255.0f, top[1] / 255.0f, top[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The scissor is switched off again so the next Present's first clear covers the whole
        // buffer.
        glDisable(GL_SCISSOR_TEST);
        // Presenting hands the picture over; it reaches the screen only when the app next composes
        // in Advance.
        context->PresentRenderbuffer(GL_RENDERBUFFER_OES);
    }
    bool ok = false;

private:
    std::shared_ptr<EAGLContext> context;
    Limelight::Support::GLRenderbuffer colour;
    Limelight::Support::GLFramebuffer framebuffer;
};

// Each test starts from a 320 x 480 black window that is key and visible; app is declared first,
// so it is built before the window and outlives it.
class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<UIWindow>(CGRect(0, 0, 320, 480));
        window->SetBackgroundColor(UIColor::BlackColor());
        window->MakeKeyAndVisible();
    }

    testsupport::HeadlessApp app;
    std::shared_ptr<UIWindow> window;
};

// The view spans screen columns 40 to 139 and rows 60 to 139. GL rows 40 to 79 are its top half,
// screen rows 60 to 99, so blue there and green below proves the picture is neither flipped nor
// offset.
TEST_F(CompositorTest, APresentedGLFrameLandsExactlyAtTheViewsFrameUpright) {
    auto view = std::make_shared<GLView>(CGRect(40, 60, 100, 80));
    window->AddSubview(view);
    Drawable drawable(view);
    ASSERT_TRUE(drawable.ok);
    // GL rows 0..39 (the lower half on the screen) green, the upper half blue.
    drawable.Present(Green, Blue, 40);
    app.Advance(0);

    EXPECT_THAT(app.ScreenPixel(40, 60), testsupport::PixelNear(Blue, 2));
    EXPECT_THAT(app.ScreenPixel(139, 99), testsupport::PixelNear(Blue, 2));
    EXPECT_THAT(app.ScreenPixel(40, 100), testsupport::PixelNear(Green, 2));
    EXPECT_THAT(app.ScreenPixel(139, 139), testsupport::PixelNear(Green, 2));
    // One pixel past each edge: left (39), right (140), above (59) and below (140), at both bottom
    // corners; all must still show the black window.
    for (auto [x, y] : {std::pair{39, 60}, {140, 60}, {40, 59}, {40, 140}, {139, 140}}) {
        EXPECT_THAT(app.ScreenPixel(x, y), testsupport::PixelNear(Black, 2)) << x << ", " << y;
    }
}

// Which siblings surround the GL view and whether it is hidden; expected is the colour at (120,
// 120), inside the white square's columns and rows 100 to 149.
struct CoverCase {
    const char* name;
    bool hidden;
    bool coveredByLaterSibling;
    bool coveredByEarlierSibling;
    Rgb expected;
};

class CompositorCoverTest : public CompositorTest, public ::testing::WithParamInterface<CoverCase> {};

// The red full-screen view is added before the GL view, so it lies beneath it, and the white
// square is added after, so it lies on top; a hidden GL view lets through whatever is beneath, the
// black window or the red view.
TEST_P(CompositorCoverTest, GLViewIsDrawnInTreeOrder) {
    const CoverCase& c = GetParam();
    auto under = std::make_shared<UIView>(CGRect(0, 0, 320, 480));
    under->SetBackgroundColor(UIColor::RedColor());
    if (c.coveredByEarlierSibling) {
        window->AddSubview(under);
    }
    auto view = std::make_shared<GLView>(CGRect(0, 0, 320, 480));
    window->AddSubview(view);
    auto over = std::make_shared<UIView>(CGRect(100, 100, 50, 50));
    over->SetBackgroundColor(UIColor::WhiteColor());
    if (c.coveredByLaterSibling) {
        window->AddSubview(over);
    }
    // Hiding happens before the picture is presented, so the hidden cases still have a picture
    // that must not be drawn.
    view->SetHidden(c.hidden);
    Drawable drawable(view);
    // A split of 0 with one colour for both halves fills the whole buffer green.
    drawable.Present(Green, Green, 0);
    app.Advance(0);
    EXPECT_THAT(app.ScreenPixel(120, 120), testsupport::PixelNear(c.expected, 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositorCoverTest,
                         ::testing::Values(CoverCase{"Shown", false, false, false, Green},
                                           CoverCase{"Hidden", true, false, false, Black},
                                           CoverCase{"HiddenOverAnEarlierSibling", true, false, true, Red},
                                           CoverCase{"OverAnEarlierSibling", false, false, true, Green},
                                           CoverCase{"CoveredByALaterSibling", false, true, false, White}),
                         testsupport::CaseName());

// superviewBoundsX moves the holder's bounds origin, which shifts the GL view left by that much on
// screen; presented says whether a picture was ever presented; subviewOver puts a red square at
// 100 to 149 over the picture; expected is the colour at probe.
struct FullScreenCase {
    const char* name;
    float superviewBoundsX;
    bool presented;
    bool subviewOver;
    CGPoint probe;
    Rgb expected;
};

class CompositorFullScreenTest : public CompositorTest,
                                 public ::testing::WithParamInterface<FullScreenCase> {};

// A whole-screen GL picture over a blue window, after a composition that left the screen white: only
// what the picture hides may go undrawn.
TEST_P(CompositorFullScreenTest, AWholeScreenGLPictureLeavesOutOnlyWhatItHides) {
    const FullScreenCase& c = GetParam();
    window->SetBackgroundColor(UIColor::BlueColor());
    auto holder = std::make_shared<UIView>(CGRect(0, 0, 320, 480));
    // With a bounds origin of 20, the view's frame at x 0 lands at screen x −20, so it covers
    // columns −20 to 299: column 290 is in the picture and column 310 shows the blue window.
    holder->SetBounds(CGRect(c.superviewBoundsX, 0, 320, 480));
    window->AddSubview(holder);
    auto view = std::make_shared<GLView>(CGRect(0, 0, 320, 480));
    holder->AddSubview(view);
    if (c.subviewOver) {
        auto over = std::make_shared<UIView>(CGRect(100, 100, 50, 50));
        over->SetBackgroundColor(UIColor::RedColor());
        view->AddSubview(over);
    }
    auto white = std::make_shared<UIView>(CGRect(0, 0, 320, 480));
    white->SetBackgroundColor(UIColor::WhiteColor());
    window->AddSubview(white);
    // The drawable is made in every case, so even the case that never presents has a GL view with
    // storage but no picture.
    Drawable drawable(view);
    if (c.presented) {
        drawable.Present(Green, Green, 0);
    }
    app.Advance(0);
    // Only when the first composition left everything white can the second one show that every
    // part the picture does not hide was redrawn rather than left white.
    ASSERT_THAT(app.ScreenPixel(160, 240), testsupport::PixelNear(White, 2));

    // Removing the white cover is the only change, so the second composition must repaint
    // everything it uncovers except what the GL picture hides.
    white->RemoveFromSuperview();
    app.Advance(0);
    EXPECT_THAT(app.ScreenPixel(int(c.probe.x), int(c.probe.y)), testsupport::PixelNear(c.expected, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompositorFullScreenTest,
    ::testing::Values(FullScreenCase{"Covering", 0, true, false, {319, 479}, Green},
                      FullScreenCase{"ShiftedByItsSuperviewsBounds", 20, true, false, {310, 240}, Blue},
                      FullScreenCase{"ShiftedButShownWhereItLies", 20, true, false, {290, 240}, Green},
                      FullScreenCase{"NotPresentedYet", 0, false, false, {160, 240}, Blue},
                      FullScreenCase{"UnderItsOwnSubview", 0, true, true, {120, 120}, Red}),
    testsupport::CaseName());

// A composition that puts Cairo in an error state (a frame at no finite place) spoils no later one.
TEST_F(CompositorTest, AFailedDrawingLeavesTheNextCompositionWhole) {
    window->SetBackgroundColor(UIColor::BlueColor());
    // A NaN x gives this view's frame no finite place, which is what drives the drawing into its
    // error state in the first composition.
    auto lost = std::make_shared<UIView>(CGRect(std::nanf(""), 0, 10, 10));
    lost->SetBackgroundColor(UIColor::RedColor());
    window->AddSubview(lost);
    app.Advance(0);
    lost->RemoveFromSuperview();
    auto box = std::make_shared<UIView>(CGRect(10, 10, 20, 20));
    box->SetBackgroundColor(UIColor::WhiteColor());
    window->AddSubview(box);
    // This second composition must draw normally: the white box at 10 to 29 and the blue window
    // elsewhere.
    app.Advance(0);
    EXPECT_THAT(app.ScreenPixel(20, 20), testsupport::PixelNear(White, 2));
    EXPECT_THAT(app.ScreenPixel(200, 300), testsupport::PixelNear(Blue, 2));
}

// info is the alpha layout of the pixel bytes; bytes are one pixel's four bytes, repeated for all
// four pixels; expected is the colour composed over white.
struct ImageCase {
    const char* name;
    CGImageAlphaInfo info;
    std::array<std::uint8_t, 4> bytes;
    CGRect frame;
    Rgb expected;
};

class CompositorImageTest : public CompositorTest, public ::testing::WithParamInterface<ImageCase> {};

// A 2 x 2 image over a white window, drawn scaled to the image view's frame.
TEST_P(CompositorImageTest, ImageViewsComposePremultipliedPixels) {
    const ImageCase& c = GetParam();
    window->SetBackgroundColor(UIColor::WhiteColor());
    std::vector<std::uint8_t> data;
    // Four copies of the pixel fill the 2 x 2 image, 16 bytes in all.
    for (int i = 0; i < 4; ++i) {
        data.insert(data.end(), c.bytes.begin(), c.bytes.end());
    }
    auto image =
        UIImage::ImageWithCGImage(CGImageCreate(2, 2, 8, 32, 8, CGColorSpaceCreateDeviceRGB(), c.info, data));
    auto view = std::make_shared<UIImageView>(c.frame);
    view->SetImage(image);
    window->AddSubview(view);
    app.Advance(0);

    // The first and last pixels inside the frame, e.g. a frame of {50, 70, 40, 30} gives 50, 70
    // and 89, 99; the last three checks step one pixel outside to the left, right and below.
    const int x0 = int(c.frame.X()), y0 = int(c.frame.Y());
    const int x1 = int(c.frame.X() + c.frame.Width()) - 1, y1 = int(c.frame.Y() + c.frame.Height()) - 1;
    EXPECT_THAT(app.ScreenPixel(x0, y0), testsupport::PixelNear(c.expected, 3));
    EXPECT_THAT(app.ScreenPixel(x1, y1), testsupport::PixelNear(c.expected, 3));
    EXPECT_THAT(app.ScreenPixel(x0 - 1, y0), testsupport::PixelNear(White, 2));
    EXPECT_THAT(app.ScreenPixel(x1 + 1, y1), testsupport::PixelNear(White, 2));
    EXPECT_THAT(app.ScreenPixel(x0, y1 + 1), testsupport::PixelNear(White, 2));
}

// Half alpha over white: premultiplied {128, 0, 0, 128} gives red 128 + 255 × 127/255 = 255 and
// green and blue 0 + 127 = 127; the straight {255, 0, 0, 128} premultiplies to the same bytes, so
// both expect {255, 127, 127}.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompositorImageTest,
    ::testing::Values(
        ImageCase{"OpaqueAtItsSize", kCGImageAlphaPremultipliedLast, {255, 0, 0, 255}, {10, 20, 2, 2}, Red},
        ImageCase{"OpaqueScaledUp", kCGImageAlphaPremultipliedLast, {0, 0, 255, 255}, {50, 70, 40, 30}, Blue},
        ImageCase{"HalfTransparentPremultiplied",
                  kCGImageAlphaPremultipliedLast,
                  {128, 0, 0, 128},
                  {10, 20, 8, 8},
                  {255, 127, 127}},
        ImageCase{
            "HalfTransparentStraight", kCGImageAlphaLast, {255, 0, 0, 128}, {10, 20, 8, 8}, {255, 127, 127}},
        ImageCase{"FullyTransparent", kCGImageAlphaPremultipliedLast, {0, 0, 0, 0}, {10, 20, 8, 8}, White},
        ImageCase{
            "NoAlphaIgnoresTheFourthByte", kCGImageAlphaNoneSkipLast, {0, 255, 0, 0}, {10, 20, 8, 8}, Green}),
    testsupport::CaseName());

// Counts bright, nearly white pixels in a rectangle of the screen (text).
int WhitePixels(testsupport::HeadlessApp& app, CGRect box) {
    // Rows and columns run from the truncated origin up to, but not including, the truncated far
    // edge; each test is a bool that adds 0 or 1.
    int count = 0;
    for (int y = int(box.Y()); y < int(box.Y() + box.Height()); ++y) {
        for (int x = int(box.X()); x < int(box.X() + box.Width()); ++x) {
            const Rgb p = app.ScreenPixel(x, y);
            count += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    return count;
}

TEST_F(CompositorTest, AnAlertShowsItsBoxAndTextAndGoesAwayOnItsButton) {
    window->SetBackgroundColor(UIColor::GrayColor());
    app.Advance(0);
    // The gray is read back from the screen rather than taken from the colour, so the later
    // comparisons use the composed value.
    const Rgb gray = app.ScreenPixel(5, 5);
    auto alert = std::make_shared<UIAlertView>("Sound is off", "Turn the volume up to hear the tone.", "OK");
    alert->Show();
    app.Advance(0);

    const CGRect box = alert->Frame();
    // Dimmed around the box, dark blue inside it, text in white.
    EXPECT_LT(app.ScreenPixel(5, 5)[0], gray[0] - 40);
    const Rgb inside = app.ScreenPixel(int(box.X()) + 6, int(box.Y() + box.Height() / 2));
    EXPECT_GT(inside[2], inside[0] + 30);
    // Title and message frames are relative to the alert box, so the box origin is added to give
    // screen rectangles for WhitePixels.
    const CGRect title(box.X() + alert->TitleFrame().X(), box.Y() + alert->TitleFrame().Y(),
                       alert->TitleFrame().Width(), alert->TitleFrame().Height());
    const CGRect message(box.X() + alert->MessageFrame().X(), box.Y() + alert->MessageFrame().Y(),
                         alert->MessageFrame().Width(), alert->MessageFrame().Height());
    EXPECT_GT(alert->TitleFrame().Height(), 15);
    EXPECT_GT(WhitePixels(app, title), 40);
    EXPECT_GT(WhitePixels(app, message), 80);

    const CGRect button = alert->CancelButton()->Frame();
    // The button frame is also box-relative; the tap goes to its centre in screen coordinates.
    app.Tap({box.X() + button.X() + button.Width() / 2, box.Y() + button.Y() + button.Height() / 2});
    app.Advance(0);
    EXPECT_FALSE(alert->IsVisible());
    // After the button, both the corner and the centre are back to the undimmed gray, so neither
    // the dimming nor the box remains.
    EXPECT_THAT(app.ScreenPixel(5, 5), testsupport::PixelNear(gray, 2));
    EXPECT_THAT(app.ScreenPixel(160, 240), testsupport::PixelNear(gray, 2));
}

TEST_F(CompositorTest, AFlipNarrowsTheViewMidwayAndShowsTheNewContentAfterItsDuration) {
    auto page = std::make_shared<UIView>(CGRect(0, 0, 320, 480));
    page->SetBackgroundColor(UIColor::RedColor());
    window->AddSubview(page);
    app.Advance(0);
    EXPECT_THAT(app.ScreenPixel(5, 240), testsupport::PixelNear(Red, 2));

    UIView::BeginAnimations();
    UIView::SetAnimationDuration(0.8);
    UIView::SetAnimationTransition(UIViewAnimationTransition::FlipFromRight, page.get(), true);
    page->SetBackgroundColor(UIColor::BlueColor());
    UIView::CommitAnimations();
    // The animation is reported as running as soon as it is committed, before any time passes.
    EXPECT_TRUE(app.ScreenCompositor().IsAnimating());

    const auto before = app.ScreenCompositor().CompositionCount();
    app.Advance(0.2);
    // A quarter through, the old page is turned away: narrower than the screen, black beside it.
    EXPECT_GE(app.ScreenCompositor().CompositionCount() - before, 12u);
    EXPECT_THAT(app.ScreenPixel(5, 240), testsupport::PixelNear(Black, 2));
    EXPECT_THAT(app.ScreenPixel(314, 240), testsupport::PixelNear(Black, 2));
    EXPECT_THAT(app.ScreenPixel(160, 240), testsupport::PixelNear(Red, 2));

    app.Advance(0.4);
    // Three quarters through, the new page is widening.
    EXPECT_THAT(app.ScreenPixel(5, 240), testsupport::PixelNear(Black, 2));
    EXPECT_THAT(app.ScreenPixel(160, 240), testsupport::PixelNear(Blue, 2));

    // 0.2 + 0.4 + 0.3 = 0.9 s is past the 0.8 s duration, so the flip is over and the blue page
    // fills the screen.
    app.Advance(0.3);
    EXPECT_FALSE(app.ScreenCompositor().IsAnimating());
    EXPECT_THAT(app.ScreenPixel(5, 240), testsupport::PixelNear(Blue, 2));
    EXPECT_THAT(app.ScreenPixel(314, 10), testsupport::PixelNear(Blue, 2));
}

// Halfway through the first half of a flip the old page is turned a quarter of the way to edge-on: the
// edge that comes towards the viewer is drawn taller than the one that goes back.
struct FlipCase {
    const char* name;
    UIViewAnimationTransition transition;
    bool rightEdgeNearer;
};

// gtest prints a parameter through PrintTo in failure messages, so a failing case shows its name.
void PrintTo(const FlipCase& c, std::ostream* os) {
    *os << c.name;
}

class CompositorFlipTest : public CompositorTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(CompositorFlipTest, TheEdgeTurningTowardsTheViewerIsTheTallerOne) {
    auto page = std::make_shared<UIView>(CGRect(0, 0, 320, 480));
    page->SetBackgroundColor(UIColor::RedColor());
    window->AddSubview(page);
    app.Advance(0);

    UIView::BeginAnimations();
    UIView::SetAnimationDuration(0.8);
    UIView::SetAnimationTransition(GetParam().transition, page.get(), true);
    page->SetBackgroundColor(UIColor::BlueColor());
    UIView::CommitAnimations();
    app.Advance(0.2);

    // A tolerance of 40 still counts the shaded red of a turning page as red.
    auto red = [&](int x, int y) {
        return ::testing::Value(app.ScreenPixel(x, y), testsupport::PixelNear(Red, 40));
    };
    int left = 0, right = 319;
    // The scans walk in from each side along row 240 to the first red pixel; with no red, left
    // ends at 320 and right at −1, and the assertion below fails.
    while (left < 320 && !red(left, 240)) {
        ++left;
    }
    while (right >= 0 && !red(right, 240)) {
        --right;
    }
    ASSERT_LT(left + 100, right) << "the page is on screen, narrowed";
    // Counts red rows in one column; the columns are taken three pixels inside each edge to stay
    // clear of the edge's blending.
    auto height = [&](int x) {
        int rows = 0;
        for (int y = 0; y < 480; ++y) {
            rows += red(x, y) ? 1 : 0;
        }
        return rows;
    };
    const int leftHeight = height(left + 3), rightHeight = height(right - 3);
    const int nearer = GetParam().rightEdgeNearer ? rightHeight : leftHeight;
    const int farther = GetParam().rightEdgeNearer ? leftHeight : rightHeight;
    EXPECT_GT(nearer, farther + 20) << "left edge " << leftHeight << " rows, right edge " << rightHeight;
    // More than 478 of 480 rows means the nearer edge fills nearly the whole column.
    EXPECT_GT(nearer, 480 - 2) << "the nearer edge reaches past the screen's height";
}

INSTANTIATE_TEST_SUITE_P(
    Directions, CompositorFlipTest,
    ::testing::Values(FlipCase{"FromRight", UIViewAnimationTransition::FlipFromRight, true},
                      FlipCase{"FromLeft", UIViewAnimationTransition::FlipFromLeft, false}),
    testsupport::CaseName());

// The repeating 0.1 s timer gives the run loop work without changing the screen, so the
// composition count shows whether composing follows changes or time.
TEST_F(CompositorTest, ComposesOnlyWhenSomethingChanged) {
    auto view = std::make_shared<GLView>(CGRect(0, 0, 320, 480));
    window->AddSubview(view);
    int ticks = 0;
    auto timer = NSTimer::TimerWithTimeInterval(
        0.1, [&](NSTimer&) { ++ticks; }, true);
    NSRunLoop::MainRunLoop()->AddTimer(timer, NSDefaultRunLoopMode);
    app.Advance(0);
    const auto& compositor = app.ScreenCompositor();
    const auto settled = compositor.CompositionCount();

    app.Advance(1.0);
    // Ten ticks in one second with no new composition: timers firing alone do not compose.
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(compositor.CompositionCount(), settled);

    // Hiding and showing again in the same turn leaves the view as it was, yet still counts as one
    // change and costs exactly one composition.
    view->SetHidden(true);
    view->SetHidden(false);
    app.Advance(0.1);
    EXPECT_EQ(compositor.CompositionCount(), settled + 1);

    Drawable drawable(view);
    // A present is a change of its own: one more composition, and it shows the green picture.
    drawable.Present(Green, Green, 0);
    app.Advance(0.1);
    EXPECT_EQ(compositor.CompositionCount(), settled + 2);
    EXPECT_THAT(app.ScreenPixel(10, 10), testsupport::PixelNear(Green, 2));
    // The repeating timer is stopped before ticks, which its callback captures by reference, goes
    // out of scope.
    timer->Invalidate();
}

TEST_F(CompositorTest, TheScreenIsWrittenAsAPngThatReadsBack) {
    // The blue view covers columns 0 to 159, so (10, 10) reads blue and (300, 470) reads the black
    // window.
    auto view = std::make_shared<UIView>(CGRect(0, 0, 160, 480));
    view->SetBackgroundColor(UIColor::BlueColor());
    window->AddSubview(view);
    app.Advance(0);
    testsupport::TempFolder folder;
    app.WriteScreenPng((folder.Path() / "screen.png").string());
    // ImageNamed looks in the main bundle, so pointing it at the folder reads back the file just
    // written.
    NSBundle::SetMainBundlePath(folder.Path().string());
    auto image = UIImage::ImageNamed("screen.png");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Size(), (CGSize{320, 480}));
    EXPECT_EQ(image->CGImage()->PremultipliedPixel(10, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(image->CGImage()->PremultipliedPixel(300, 470), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    // Writing into a folder that does not exist throws Exception.
    EXPECT_THROW(app.WriteScreenPng((folder.Path() / "missing" / "screen.png").string()), Exception);
}

} // namespace
