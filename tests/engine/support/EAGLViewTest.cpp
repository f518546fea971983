// The drawing view: buffers from the layer's rounded size, the first creation's viewport, re-creation on
// layout, the depth buffer, presenting into the layer under the right context, touch forwarding, the
// backing conversions, and its errors.
#include "engine/support/EAGLView.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Limelight::Support::EAGLView;
using platform::CGRect;
using platform::EAGLContext;

class EAGLViewTest : public ::testing::Test {
protected:
    // Construction needs a current context, so each test starts with a fresh ES1 context current
    // and ends with none.
    void SetUp() override { ASSERT_TRUE(EAGLContext::SetCurrentContext(context)); }
    void TearDown() override { EAGLContext::SetCurrentContext(nullptr); }

    // Counts creations after the first.
    static int* CountCreations(EAGLView& view) {
        // The counter is subscribed after construction, so the creation made by the constructor is
        // not counted.
        auto count = std::make_shared<int>(0);
        view.FramebufferCreated.Subscribe([count](EAGLView&) { ++*count; });
        return count.get(); // kept alive by the subscription, which lives as long as the view
    }
    static GLint Integer(GLenum name) {
        // These helpers read state from whichever context is current; Attachment queries the
        // framebuffer that is bound, which these tests expect to be the view's own.
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    static GLint Attachment(GLenum attachment, GLenum parameter) {
        GLint value = 0;
        glGetFramebufferAttachmentParameterivOES(GL_FRAMEBUFFER_OES, attachment, parameter, &value);
        return value;
    }

    // Gtest builds a new fixture for each test, so every test gets its own context.
    std::shared_ptr<EAGLContext> context =
        std::make_shared<EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
};

TEST_F(EAGLViewTest, FirstCreationSetsViewportAndScissorAndLeavesItsFramebufferBound) {
    auto view = std::make_shared<EAGLView>(CGRect(0, 0, 320, 480));
    // The view takes the context that is current when it is built, and its backing takes the size
    // of its bounds. The first creation sets the viewport and scissor to the whole backing.
    // Without a depth format, no depth buffer is attached.
    EXPECT_EQ(view->Context(), context);
    EXPECT_EQ(view->BackingWidth(), 320);
    EXPECT_EQ(view->BackingHeight(), 480);
    GLint viewport[4] = {}, scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 320, 480}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 0, 320, 480}));
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES), 0);
    EXPECT_EQ(Integer(GL_RENDERBUFFER_BINDING_OES), 0); // the binding found is put back

    // The drawable properties are expected to ask for retained backing and an RGBA8 colour format.
    auto properties = std::static_pointer_cast<platform::CAEAGLLayer>(view->Layer())->DrawableProperties();
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->ObjectForKeyAs<platform::NSNumber>(platform::kEAGLDrawablePropertyRetainedBacking)
                    ->BoolValue());
    EXPECT_EQ(
        properties->ObjectForKeyAs<platform::NSString>(platform::kEAGLDrawablePropertyColorFormat)->Text(),
        platform::kEAGLColorFormatRGBA8);

    // A later creation keeps whatever viewport the frame loop set.
    glViewport(1, 2, 3, 4);
    // The height changes from 480 to 400, which re-creates the buffers even while the flag is off,
    // yet the viewport set above is left alone.
    view->SetFrame(CGRect(0, 0, 320, 400));
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
}

struct RoundingCase {
    const char* name;
    float width, height;
    float backingWidth, backingHeight;
};

class EAGLViewRoundingTest : public EAGLViewTest, public ::testing::WithParamInterface<RoundingCase> {};

// std::nearbyint in the default mode rounds halves to even: 320.5 gives 320, 321.5 gives 322, and
// 480.5 gives 480, while 100.4 and 99.6 both go to the nearest whole number, 100.
TEST_P(EAGLViewRoundingTest, BackingIsTheBoundsRoundedHalvesToEven) {
    const RoundingCase& c = GetParam();
    EAGLView view(CGRect(0, 0, c.width, c.height));
    EXPECT_EQ(view.BackingWidth(), c.backingWidth);
    EXPECT_EQ(view.BackingHeight(), c.backingHeight);
}

INSTANTIATE_TEST_SUITE_P(EAGLView, EAGLViewRoundingTest,
                         ::testing::Values(RoundingCase{"HalfDown", 320.5f, 480, 320, 480},
                                           RoundingCase{"HalfUp", 321.5f, 480.5f, 322, 480},
                                           RoundingCase{"Nearest", 100.4f, 99.6f, 100, 100}),
                         testsupport::CaseName());

struct LayoutCase {
    const char* name;
    bool recreateOnLayout;
    float width, height; // the new frame size, from 320 x 480
    bool recreated;
};

class EAGLViewLayoutTest : public EAGLViewTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(EAGLViewLayoutTest, RecreatesWhenTheRoundedSizeChanged) {
    const LayoutCase& c = GetParam();
    auto view = std::make_shared<EAGLView>(CGRect(0, 0, 320, 480));
    // The frame starts at 320 x 480. With the flag off, only a height change re-creates the
    // buffers; with it on, either axis does. A size of 320.4 x 479.6 rounds back to 320 x 480 and
    // re-creates nothing.
    int* creations = CountCreations(*view);
    view->SetRecreateOnLayout(c.recreateOnLayout);
    EXPECT_EQ(*creations, 0); // matching bounds: nothing to do
    view->SetFrame(CGRect(0, 0, c.width, c.height));
    EXPECT_EQ(*creations, c.recreated ? 1 : 0);
    if (c.recreated) {
        // The new backing follows the same half-to-even rounding as construction.
        EXPECT_EQ(view->BackingWidth(), std::nearbyint(c.width));
        EXPECT_EQ(view->BackingHeight(), std::nearbyint(c.height));
    }
}

INSTANTIATE_TEST_SUITE_P(EAGLView, EAGLViewLayoutTest,
                         ::testing::Values(LayoutCase{"FlagOffWidthOnlyKeeps", false, 300, 480, false},
                                           LayoutCase{"FlagOffHeightRecreates", false, 320, 400, true},
                                           LayoutCase{"FlagOnWidthRecreates", true, 300, 480, true},
                                           LayoutCase{"FlagOnHeightRecreates", true, 320, 400, true},
                                           LayoutCase{"SameRoundedSizeKeeps", true, 320.4f, 479.6f, false}),
                         testsupport::CaseName());

TEST_F(EAGLViewTest, DepthFormatMakesADepthBufferOfTheBackingSize) {
    // When a depth format is given, a depth renderbuffer is attached with the backing's size, 200
    // x 100.
    EAGLView view(CGRect(0, 0, 200, 100), GL_RGB565_OES, GL_DEPTH_COMPONENT16_OES, false);
    ASSERT_EQ(Attachment(GL_DEPTH_ATTACHMENT_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES),
              GL_RENDERBUFFER_OES);
    const GLint depth = Attachment(GL_DEPTH_ATTACHMENT_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES);
    // The depth renderbuffer is bound only so its size can be queried.
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(depth));
    GLint width = 0, height = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    EXPECT_GT(Integer(GL_DEPTH_BITS), 0);
}

TEST_F(EAGLViewTest, SwapPresentsIntoTheLayerAndRestoresTheCurrentContext) {
    EAGLView view(CGRect(0, 0, 320, 480));
    // The colour buffer is cleared to green so the presented pixel can be checked: green 255, red
    // 0.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    auto other = std::make_shared<EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
    EAGLContext::SetCurrentContext(other);
    EXPECT_FALSE(view.IsCurrent());
    // SwapBuffers presents under the view's own context and then makes the other context current
    // again. Generation 1 marks the first presentation.
    view.SwapBuffers();
    EXPECT_EQ(EAGLContext::CurrentContext(), other);

    auto layer = std::static_pointer_cast<platform::CAEAGLLayer>(view.Layer());
    layer->ReadContents([](const platform::CAEAGLLayer::Contents& contents) {
        // ASSERT inside the lambda returns only from the lambda.
        ASSERT_EQ(contents.generation, 1u);
        ASSERT_EQ(contents.width, 320);
        EXPECT_EQ(contents.Rgba(0, 0)[1], 255);
        EXPECT_EQ(contents.Rgba(0, 0)[0], 0);
    });

    view.MakeCurrent();
    EXPECT_TRUE(view.IsCurrent());
    view.ClearCurrentContext();
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
}

// Keeps the addresses of the set and the event it receives, so the test can check that the view
// passes on the caller's objects and not copies.
class RecordingSink : public Limelight::Support::ITouchSink {
public:
    void TouchesBegan(const platform::NSSet<platform::UITouch>& t, platform::UIEvent* e) override {
        Record("began", t, e);
    }
    void TouchesEnded(const platform::NSSet<platform::UITouch>& t, platform::UIEvent* e) override {
        Record("ended", t, e);
    }
    void TouchesMoved(const platform::NSSet<platform::UITouch>& t, platform::UIEvent* e) override {
        Record("moved", t, e);
    }
    void TouchesCancelled(const platform::NSSet<platform::UITouch>& t, platform::UIEvent* e) override {
        Record("cancelled", t, e);
    }
    std::vector<std::string> log;
    const platform::NSSet<platform::UITouch>* lastSet = nullptr;
    platform::UIEvent* lastEvent = nullptr;

private:
    void Record(const char* phase, const platform::NSSet<platform::UITouch>& t, platform::UIEvent* e) {
        log.push_back(phase);
        lastSet = &t;
        lastEvent = e;
    }
};

// A superview that logs the touches that reach it up the responder chain.
class RecordingSuperview : public platform::UIView {
public:
    RecordingSuperview()
        : UIView(CGRect(0, 0, 320, 480)) {}
    void TouchesBegan(const platform::NSSet<platform::UITouch>&, platform::UIEvent*) override {
        log.push_back("began");
    }
    void TouchesEnded(const platform::NSSet<platform::UITouch>&, platform::UIEvent*) override {
        log.push_back("ended");
    }
    std::vector<std::string> log;
};

TEST_F(EAGLViewTest, TouchesGoToTheSinkUnchangedOrAreDropped) {
    auto superview = std::make_shared<RecordingSuperview>();
    auto view = std::make_shared<EAGLView>(CGRect(0, 0, 320, 480));
    superview->AddSubview(view);
    platform::NSSet<platform::UITouch> touches{
        std::make_shared<platform::UITouch>(nullptr, platform::CGPoint{}, 0.0)};
    platform::UIEvent event(platform::UIEventType::Touches, platform::UIEventSubtype::None, 0);
    // No sink: dropped, not passed up the responder chain.
    view->TouchesBegan(touches, &event);
    view->TouchesEnded(touches, &event);
    EXPECT_TRUE(superview->log.empty());

    RecordingSink sink;
    view->SetTouchSink(&sink);
    view->TouchesBegan(touches, &event);
    view->TouchesMoved(touches, &event);
    view->TouchesEnded(touches, &event);
    view->TouchesCancelled(touches, &event);
    EXPECT_EQ(sink.log, (std::vector<std::string>{"began", "moved", "ended", "cancelled"}));
    EXPECT_EQ(sink.lastSet, &touches);
    EXPECT_EQ(sink.lastEvent, &event);
    EXPECT_TRUE(superview->log.empty());
    // The sink is a local that goes out of scope before the view, so it is cleared here to leave
    // the view holding no pointer to it.
    view->SetTouchSink(nullptr);
}

struct BackingCase {
    const char* name;
    CGRect bounds;  // the view's bounds once its buffers exist
    CGRect backing; // the layer's bounds when the buffers are made
    platform::CGPoint point, pointInBacking;
    CGRect rect, rectInBacking;
};

// Gtest prints a failed case by its name rather than by its fields.
void PrintTo(const BackingCase& c, std::ostream* os) {
    *os << c.name;
}

class EAGLViewBackingTest : public EAGLViewTest, public ::testing::WithParamInterface<BackingCase> {};

TEST_P(EAGLViewBackingTest, ConversionsScaleByBackingOverBoundsFromTheBoundsOrigin) {
    // Each axis scales by backing over bounds, measured from the bounds origin. In the second
    // case, (15-10)*2=10 and (30-20)*2=20, and the rect maps to ((12-10)*2, (24-20)*2, 30*2, 40*2)
    // = (4, 8, 60, 80). In the third case, x scales by 320/160=2 and y by 240/480=0.5, so (40,
    // 100) becomes (80, 50).
    const BackingCase& c = GetParam();
    EAGLView view(c.backing);
    if (!(c.bounds == c.backing)) {
        // Buffers of the backing's size under bounds of another: re-made from the layer, then the bounds
        // changed without a new height (which alone would re-make them while the flag is off).
        view.SetBounds(c.bounds);
        view.Layer()->SetBounds(c.backing);
        // Re-creation reads its size from the layer's bounds, which leaves the buffers at the
        // backing's size while the view keeps the other bounds.
        view.DestroyFramebuffer();
        view.CreateFramebuffer();
    }
    ASSERT_EQ(view.Bounds(), c.bounds);
    ASSERT_EQ((platform::CGSize{view.BackingWidth(), view.BackingHeight()}), c.backing.size);
    EXPECT_EQ(view.ConvertPointToBacking(c.point), c.pointInBacking);
    EXPECT_EQ(view.ConvertRectToBacking(c.rect), c.rectInBacking);
}

INSTANTIATE_TEST_SUITE_P(Cases, EAGLViewBackingTest,
                         ::testing::Values(BackingCase{"OnePixelPerPointIsTheIdentity",
                                                       CGRect(0, 0, 320, 480),
                                                       CGRect(0, 0, 320, 480),
                                                       {10, 20},
                                                       {10, 20},
                                                       CGRect(1, 2, 30, 40),
                                                       CGRect(1, 2, 30, 40)},
                                           BackingCase{"TwoPixelsPerPointDoubleFromTheOrigin",
                                                       CGRect(10, 20, 320, 480),
                                                       CGRect(0, 0, 640, 960),
                                                       {15, 30},
                                                       {10, 20},
                                                       CGRect(12, 24, 30, 40),
                                                       CGRect(4, 8, 60, 80)},
                                           BackingCase{"EachAxisHasItsOwnScale",
                                                       CGRect(0, 0, 160, 480),
                                                       CGRect(0, 0, 320, 240),
                                                       {40, 100},
                                                       {80, 50},
                                                       CGRect(8, 10, 16, 20),
                                                       CGRect(16, 5, 32, 10)}),
                         testsupport::CaseName());

TEST_F(EAGLViewTest, ConstructionNeedsACurrentContextAndStorage) {
    // With no current context, construction raises InvalidOperationException.
    EAGLContext::SetCurrentContext(nullptr);
    EXPECT_THROW(EAGLView(CGRect(0, 0, 320, 480)), platform::InvalidOperationException);

    EAGLContext::SetCurrentContext(context);
    // An empty layer gets no storage: the colour renderbuffer goes again, the binding is put back.
    GLuint bound = 0;
    // The test binds a renderbuffer of its own, so restoring the binding shows up as a nonzero
    // value. A zero-size layer fails to get storage, so construction throws and the test's binding
    // is put back.
    glGenRenderbuffersOES(1, &bound);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, bound);
    EXPECT_THROW(EAGLView(CGRect(0, 0, 0, 0)), platform::InvalidOperationException);
    EXPECT_EQ(Integer(GL_RENDERBUFFER_BINDING_OES), GLint(bound));
    glDeleteRenderbuffersOES(1, &bound);
}

TEST_F(EAGLViewTest, DisposeDeletesTheBuffersOnceAndReleasesTheContext) {
    auto view = std::make_shared<EAGLView>(CGRect(0, 0, 320, 480));
    // Creation leaves the view's framebuffer bound, so this reads its name.
    const GLint framebuffer = Integer(GL_FRAMEBUFFER_BINDING_OES);
    ASSERT_TRUE(glIsFramebufferOES(GLuint(framebuffer)));
    view->Dispose();
    // Dispose deletes that framebuffer and drops the view's context, but leaves the current
    // context current. A second Dispose does nothing. SwapBuffers and MakeCurrent then raise,
    // while a SetFrame whose height change would otherwise re-create the buffers still does not
    // throw.
    EXPECT_FALSE(glIsFramebufferOES(GLuint(framebuffer)));
    EXPECT_EQ(view->Context(), nullptr);
    EXPECT_EQ(EAGLContext::CurrentContext(), context);
    EXPECT_NO_THROW(view->Dispose());
    EXPECT_THROW(view->SwapBuffers(), platform::InvalidOperationException);
    EXPECT_THROW(view->MakeCurrent(), platform::InvalidOperationException);
    EXPECT_NO_THROW(view->SetFrame(CGRect(0, 0, 10, 10)));
}

} // namespace
