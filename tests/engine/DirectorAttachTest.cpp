// Attaching the director: the GL state it sets up, the errors of a second or failed attachment, the
// host's touch flags, the orientations with their sizes, status bar, drawing transform and point
// conversion, and the whole road on the headless host: colour layers drawn by the frame loop onto the
// composited screen, and a finger on the screen reaching a layer as a GL point.
#include "engine/Director.h"

#include "engine/ColorLayer.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/support/EAGLView.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/HeadlessApp.h"
#include "tests/support/PixelMatchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Limelight::DeviceOrientation;
using platform::CGPoint;
using platform::CGSize;
using platform::UIInterfaceOrientation;
using testsupport::Matrix;
using testsupport::MatrixNear;
using testsupport::Translation;

using DirectorAttachTest = testsupport::DirectorGLTest;

TEST_F(DirectorAttachTest, SetsViewportBlendingDepthTestAndTheProjection) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{0, 0, 320, 480}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0, depthFunc = 0, mode = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ((std::vector<GLfloat>(clear, clear + 4)), (std::vector<GLfloat>{0, 0, 0, 1}));
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // The 60-degree frustum with aspect 320 / 480 and planes 0.5 and 1500.
    const float f = 1 / std::tan(float(M_PI) / 6);
    const float n = 0.5f, fa = 1500;
    const Matrix projection{f / (320.0f / 480),    0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0,
                            2 * fa * n / (n - fa), 0};
    EXPECT_THAT(GetMatrix(GL_PROJECTION_MATRIX), MatrixNear(projection, 1e-4f));
    // Looking straight down from (160, 240, 415.00952): a translation only.
    EXPECT_THAT(GetMatrix(GL_MODELVIEW_MATRIX), MatrixNear(Translation(-160, -240, -415.00952f), 1e-4f));

    // No depth buffer with the director's depth format 0.
    GLint depthBits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 0);
    EXPECT_EQ(Director().PixelFormat(), Limelight::PixelFormat::RGB565);
    EXPECT_EQ(Director().DepthBufferFormat(), 0);
}

TEST_F(DirectorAttachTest, AttachingTwiceRaisesAndChangesNothing) {
    const auto view = Director().OpenGLView();
    auto other = std::make_shared<platform::UIView>(platform::CGRect(0, 0, 100, 100));
    EXPECT_THROW(Director().AttachInView(other), platform::InvalidOperationException);
    EXPECT_EQ(Director().OpenGLView(), view);
    EXPECT_EQ(view->Superview(), host.get());
    EXPECT_TRUE(other->Subviews().empty());
    EXPECT_THROW(Director().AttachInView(nullptr), platform::ArgumentNullException);
}

TEST_F(DirectorAttachTest, HostWithoutInteractionSwitchesTheViewAndTheDispatcherOff) {
    const auto view = Director().OpenGLView();
    view->RemoveFromSuperview();
    EXPECT_FALSE(Director().IsOpenGLAttached());

    auto quiet = std::make_shared<platform::UIView>(platform::CGRect(0, 0, 320, 480));
    quiet->SetUserInteractionEnabled(false);
    quiet->SetMultipleTouchEnabled(true);
    EXPECT_TRUE(Director().AttachInView(quiet, platform::CGRect(0, 0, 320, 240)));
    EXPECT_EQ(Director().OpenGLView(), view); // reused, with the new frame
    EXPECT_EQ(Director().DisplaySize(), (CGSize{320, 240}));
    EXPECT_FALSE(view->IsUserInteractionEnabled());
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    EXPECT_FALSE(Limelight::TouchDispatcher::Shared().DispatchEvents());
    EXPECT_EQ(view->TouchSink(), &Limelight::TouchDispatcher::Shared());
}

TEST_F(DirectorAttachTest, ViewThatCannotBeMadeLeavesTheDirectorDetached) {
    testsupport::ResetEngineSingletons();
    platform::EAGLContext::SetCurrentContext(nullptr);
    try {
        Director().AttachInView(host);
        FAIL() << "no error";
    } catch (const platform::InvalidOperationException& e) {
        // The cause's kind, message and the place it was raised, as a failed frame's line gives them.
        EXPECT_THAT(e.what(), ::testing::StartsWith("Director::AttachInView: the drawing view could not be "
                                                    "made: platform::InvalidOperationException: EAGLView: "
                                                    "no EAGLContext is current on this thread | raised at "));
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
    EXPECT_EQ(Director().OpenGLView(), nullptr);
    EXPECT_TRUE(host->Subviews().empty());
}

struct OrientationCase {
    const char* name;
    int orientation;
    CGPoint gl;                                      // ConvertToGL of the view point (10, 20)
    CGSize win;                                      // WinSize
    std::optional<UIInterfaceOrientation> statusBar; // none: the setter raises
};

class DirectorOrientationTest : public DirectorAttachTest,
                                public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(DirectorOrientationTest, SizesStatusBarTransformAndConversionAgree) {
    const OrientationCase& c = GetParam();
    auto app = platform::UIApplication::SharedApplication();
    // Something no orientation sets, so every status-bar call shows.
    app->SetStatusBarOrientation(UIInterfaceOrientation::PortraitUpsideDown, false);
    const auto value = DeviceOrientation(c.orientation);
    if (c.statusBar) {
        Director().SetDeviceOrientation(value);
    } else {
        EXPECT_THROW(Director().SetDeviceOrientation(value), platform::InvalidEnumArgumentException);
    }
    EXPECT_EQ(Director().DeviceOrientation(), value);
    const bool portrait = c.orientation == 0;
    // Setting the value the director already has (portrait) does not touch the status bar.
    EXPECT_EQ(app->StatusBarOrientation(),
              portrait || !c.statusBar ? UIInterfaceOrientation::PortraitUpsideDown : *c.statusBar);

    EXPECT_EQ(Director().WinSize(), c.win);
    EXPECT_EQ(Director().DisplaySize(), (CGSize{320, 480}));
    const CGPoint gl = Director().ConvertToGL({10, 20});
    EXPECT_FLOAT_EQ(gl.x, c.gl.x);
    EXPECT_FLOAT_EQ(gl.y, c.gl.y);

    // The drawing transform takes the converted point back under the finger: (10, 480 - 20) on the
    // portrait screen. An unknown orientation draws untransformed.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Director().ApplyOrientation();
    const Matrix m = GetMatrix(GL_MODELVIEW_MATRIX);
    if (c.statusBar) {
        EXPECT_NEAR(m[0] * gl.x + m[4] * gl.y + m[12], 10, 1e-3);
        EXPECT_NEAR(m[1] * gl.x + m[5] * gl.y + m[13], 460, 1e-3);
    } else {
        EXPECT_THAT(m, MatrixNear(Translation(0, 0, 0), 0.0f));
    }
    Director().SetDeviceOrientation(DeviceOrientation::Portrait);
}

INSTANTIATE_TEST_SUITE_P(
    Director, DirectorOrientationTest,
    ::testing::Values(
        OrientationCase{"Portrait", 0, {10, 460}, {320, 480}, UIInterfaceOrientation::Portrait},
        OrientationCase{"PortraitUpsideDown", 1, {310, 20}, {320, 480}, UIInterfaceOrientation::Portrait},
        OrientationCase{"LandscapeLeft", 2, {20, 10}, {480, 320}, UIInterfaceOrientation::LandscapeRight},
        OrientationCase{"LandscapeRight", 3, {460, 310}, {480, 320}, UIInterfaceOrientation::LandscapeLeft},
        OrientationCase{"OutOfRange", 4, {0, 0}, {320, 480}, std::nullopt}),
    testsupport::CaseName());

// The whole road on the headless host: a window with the host view, the director attached to it, frames
// run by the frame timer on the manual clock and composed onto the host's screen.
class DirectorRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineSingletons();
        context = std::make_shared<platform::EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
        ASSERT_TRUE(platform::EAGLContext::SetCurrentContext(context));
        window = std::make_shared<platform::UIWindow>(platform::CGRect(0, 0, 320, 480));
        host = std::make_shared<platform::UIView>(platform::CGRect(0, 0, 320, 480));
        window->AddSubview(host);
        window->MakeKeyAndVisible();
        director.AttachInView(host);
    }
    void TearDown() override {
        testsupport::ResetEngineSingletons();
        platform::EAGLContext::SetCurrentContext(nullptr);
    }

    testsupport::HeadlessApp app;
    std::shared_ptr<platform::EAGLContext> context;
    std::shared_ptr<platform::UIWindow> window;
    std::shared_ptr<platform::UIView> host;
    Limelight::Director& director = Limelight::Director::Shared();
};

TEST_F(DirectorRoadTest, ColourLayersAreDrawnBlendedAndComposedOntoTheScreen) {
    // An opaque blue window, and half-transparent red over its lower-left 100 x 100 points.
    auto background = std::make_shared<Limelight::ColorLayer>(Limelight::Base::Color(0, 0, 255, 255));
    auto translucent =
        std::make_shared<Limelight::ColorLayer>(Limelight::Base::Color(255, 0, 0, 128), 100, 100);
    auto scene = Limelight::Scene::Create(background);
    scene->AddChild(translucent, 1);
    director.RunWithScene(scene);
    app.Advance(1.0 / 60);

    EXPECT_THAT(app.ScreenPixel(200, 100), testsupport::PixelNear(std::vector<int>{0, 0, 255}, 2));
    // 128/255 of red over blue, with the source alpha.
    EXPECT_THAT(app.ScreenPixel(50, 430), testsupport::PixelNear(std::vector<int>{128, 0, 127}, 2));
    // The same point in the presented layer picture (its top row first).
    auto layer = std::static_pointer_cast<platform::CAEAGLLayer>(director.OpenGLView()->Layer());
    layer->ReadContents([](const platform::CAEAGLLayer::Contents& contents) {
        ASSERT_EQ(contents.width, 320);
        const auto p = contents.Rgba(50, 430);
        EXPECT_NEAR(p[0], 128, 2);
        EXPECT_NEAR(p[2], 127, 2);
    });
}

class TouchLayer : public Limelight::ColorLayer {
public:
    void RegisterWithTouchDispatcher() override {
        Limelight::TouchDispatcher::Shared().AddTargetedHandler(SharedAs<Layer>(), 0, true);
    }
    bool TouchBegan(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent*) override {
        log.push_back(Limelight::Director::Shared().ConvertToGL(touch->LocationInView(touch->View().get())));
        return true;
    }
    void TouchMoved(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) override {}
    void TouchEnded(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent*) override {
        log.push_back(Limelight::Director::Shared().ConvertToGL(touch->LocationInView(touch->View().get())));
    }
    void TouchCancelled(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) override {}
    std::vector<CGPoint> log;
};

TEST_F(DirectorRoadTest, FingerOnTheScreenReachesTheRegisteredLayerAsAGLPoint) {
    auto layer = std::make_shared<TouchLayer>();
    layer->SetIsTouchEnabled(true);
    director.RunWithScene(Limelight::Scene::Create(layer));
    app.Advance(1.0 / 60);

    app.TouchDown({10, 20});
    app.TouchUp({30, 400});
    ASSERT_EQ(layer->log.size(), 2u);
    EXPECT_EQ(layer->log[0], (CGPoint{10, 460}));
    EXPECT_EQ(layer->log[1], (CGPoint{30, 80}));

    layer->SetIsTouchEnabled(false);
    app.Tap({10, 20});
    EXPECT_EQ(layer->log.size(), 2u);
}

} // namespace
