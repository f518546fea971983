// EAGL over EGL: the per-thread current context, renderbuffer storage from a layer, and presenting the
// renderbuffer into the layer's contents upright, through a real GLES 1.1 context.
#include "platform/quartz/EAGLContext.h"
#include "engine/support/GLES.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/quartz/EglContext.h"
#include "platform/system/Errors.h"
#include "platform/system/Thread.h"
#include "platform/uikit/UIView.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using namespace platform;

// Each test starts with an OpenGL ES 1.1 context that is current on the test's own thread and with
// a fresh layer. It may also leave one renderbuffer name and one framebuffer name, which are
// deleted at teardown.
class EAGLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_shared<EAGLContext>(kEAGLRenderingAPIOpenGLES1);
        // An assertion failing here stops the test before its body runs, so no test draws without
        // a current context.
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context));
        layer = std::make_shared<CAEAGLLayer>();
    }
    void TearDown() override {
        if (renderbuffer != 0) {
            glDeleteRenderbuffersOES(1, &renderbuffer);
        }
        if (framebuffer != 0) {
            glDeleteFramebuffersOES(1, &framebuffer);
        }
        // Clearing the current context means the next test's SetUp starts from no context on this
        // thread.
        EAGLContext::SetCurrentContext(nullptr);
    }

    // A framebuffer whose colour renderbuffer takes its storage from the layer.
    bool MakeDrawable(CGRect bounds) {
        // The bounds must be set before storage is made, because the storage takes its size from
        // the layer's bounds at that moment.
        layer->SetBounds(bounds);
        glGenRenderbuffersOES(1, &renderbuffer);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
        // On refusal the renderbuffer name has already been generated, so TearDown still deletes
        // it.
        if (!context->RenderbufferStorage(GL_RENDERBUFFER_OES, layer)) {
            return false;
        }
        glGenFramebuffersOES(1, &framebuffer);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                     renderbuffer);
        return glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    }

    std::shared_ptr<EAGLContext> context;
    std::shared_ptr<CAEAGLLayer> layer;
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
};

// Only the main thread made the context current. The worker's copy starts out holding the context,
// so a null result proves the worker read its own, empty current context. Join happens before the
// read.
TEST_F(EAGLContextTest, CurrentContextIsPerThreadAndNullClearsIt) {
    EXPECT_EQ(EAGLContext::CurrentContext(), context);
    std::shared_ptr<EAGLContext> seenOnWorker = context;
    Thread worker([&] { seenOnWorker = EAGLContext::CurrentContext(); });
    worker.Start();
    worker.Join();
    EXPECT_EQ(seenOnWorker, nullptr);

    EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
}

TEST_F(EAGLContextTest, OnlyOpenGLES1IsOffered) {
    // Asking for the OpenGL ES 2 API throws at construction instead of giving a context.
    EXPECT_THROW(EAGLContext{kEAGLRenderingAPIOpenGLES2}, NotImplementedException);
}

TEST_F(EAGLContextTest, StorageHasTheLayersRoundedSize) {
    // The width 320.5 becomes 320 and the height 479.6 becomes 480. The size is rounded, not
    // truncated, and 320.5 does not go up to 321.
    ASSERT_TRUE(MakeDrawable(CGRect(0, 0, 320.5f, 479.6f)));
    GLint width = 0, height = 0, format = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES, &format);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(format, GL_RGBA8_OES);
}

TEST_F(EAGLContextTest, StorageIsRefusedWithoutAUsableDrawable) {
    // A zero width fails at the storage step, so MakeDrawable never builds the framebuffer.
    EXPECT_FALSE(MakeDrawable(CGRect(0, 0, 0, 480)));
    EXPECT_FALSE(context->RenderbufferStorage(GL_RENDERBUFFER_OES, nullptr));
    layer->SetBounds(CGRect(0, 0, 1e6f, 10));
    EXPECT_FALSE(context->RenderbufferStorage(GL_RENDERBUFFER_OES, layer));
    layer->SetBounds(CGRect(0, 0, 10, 10));
    // The storage target must be GL_RENDERBUFFER_OES, even when the layer is valid.
    EXPECT_FALSE(context->RenderbufferStorage(GL_FRAMEBUFFER_OES, layer));
    // With no renderbuffer bound, storage is refused even for the right target and a usable layer.
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
    EXPECT_FALSE(context->RenderbufferStorage(GL_RENDERBUFFER_OES, layer));
}

TEST_F(EAGLContextTest, PresentCopiesThePictureUprightAndKeepsBindings) {
    ASSERT_TRUE(MakeDrawable(CGRect(0, 0, 4, 6)));
    // Bottom half red, top half blue, in GL's bottom-up rows.
    glClearColor(1, 0, 0, 1);
    // The whole 4×6 buffer is cleared to red. The scissor then limits the blue clear to rows 3 to
    // 5, which are the top half in GL's bottom-up rows.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 3, 4, 3);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    int presented = 0;
    // The token is removed right after the present, so later presents cannot touch this local
    // counter.
    auto token = CAEAGLLayer::ContentsPresented().Subscribe([&](const CAEAGLLayer&) { ++presented; });
    EXPECT_FALSE(layer->HasContents());
    // The present takes the renderbuffer bound under GL_RENDERBUFFER_OES, and that renderbuffer
    // got its storage from layer.
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
    CAEAGLLayer::ContentsPresented().Unsubscribe(token);
    EXPECT_EQ(presented, 1);

    layer->ReadContents([&](const CAEAGLLayer::Contents& contents) {
        ASSERT_EQ(contents.width, 4);
        ASSERT_EQ(contents.height, 6);
        // The first present gives generation 1.
        EXPECT_EQ(contents.generation, 1u);
        // Contents rows run top-down. GL's top row 5 (blue) becomes contents row 0, so the
        // top-left pixel is blue and the bottom-right pixel (3, 5) is red.
        EXPECT_EQ(contents.Rgba(0, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
        EXPECT_EQ(contents.Rgba(3, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    });
    GLint bound = 0;
    // The present must leave both bindings as they were, so drawing can go on without rebinding.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderbuffer);
}

// The name labels the instantiated case, and rgbaRead chooses which read path the context uses.
struct ReadCase {
    const char* name;
    bool rgbaRead;
};

class EAGLContextReadTest : public EAGLContextTest, public ::testing::WithParamInterface<ReadCase> {};

// Presents alternate between two drawables, and one gets new storage twice (a new size, then a new
// renderbuffer in its place): each present shows what the bound renderbuffer holds now.
TEST_P(EAGLContextReadTest, EachPresentShowsTheBoundRenderbuffersPictureOfTheMoment) {
    using Rgba = std::array<std::uint8_t, 4>;
    if (GetParam().rgbaRead) {
        // This case switches the context to reading RGBA and reordering afterwards. The other case
        // reads in the layer's byte order.
        context->ReadRgbaForTesting();
    }
    ASSERT_TRUE(MakeDrawable(CGRect(0, 0, 4, 6)));
    auto otherLayer = std::make_shared<CAEAGLLayer>();
    otherLayer->SetBounds(CGRect(0, 0, 3, 2));
    GLuint otherRenderbuffer = 0, otherFramebuffer = 0;
    glGenRenderbuffersOES(1, &otherRenderbuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, otherRenderbuffer);
    ASSERT_TRUE(context->RenderbufferStorage(GL_RENDERBUFFER_OES, otherLayer));
    glGenFramebuffersOES(1, &otherFramebuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, otherFramebuffer);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 otherRenderbuffer);

    // The helper binds the chosen framebuffer and renderbuffer first, because the present takes
    // whichever renderbuffer is bound under GL_RENDERBUFFER_OES.
    const auto present = [&](GLuint drawFramebuffer, GLuint colour, Rgba c) {
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, drawFramebuffer);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, colour);
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return context->PresentRenderbuffer(GL_RENDERBUFFER_OES);
    };
    // The result is an AssertionResult, so a failure reports the size and top-left pixel actually
    // shown. Checking two opposite corners catches a wrong size or stride.
    const auto shows = [](const CAEAGLLayer& shown, int width, int height, Rgba c) {
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        shown.ReadContents([&](const CAEAGLLayer::Contents& contents) {
            if (contents.width != width || contents.height != height || contents.Rgba(0, 0) != c ||
                contents.Rgba(width - 1, height - 1) != c) {
                const Rgba corner = contents.Rgba(0, 0);
                result = ::testing::AssertionFailure()
                         << contents.width << " x " << contents.height << " of rgba(" << int(corner[0])
                         << ", " << int(corner[1]) << ", " << int(corner[2]) << ", " << int(corner[3]) << ")";
            }
        });
        return result;
    };
    // 51, 102, 153 and 204 are 0.2, 0.4, 0.6 and 0.8 of 255. Distinct channels and alphas below
    // 255 expose any swapped channel or dropped alpha.
    const Rgba first{51, 102, 153, 204}, second{255, 0, 128, 255}, third{0, 255, 0, 128},
        fourth{10, 20, 30, 255};

    ASSERT_TRUE(present(framebuffer, renderbuffer, first));
    EXPECT_TRUE(shows(*layer, 4, 6, first));
    ASSERT_TRUE(present(otherFramebuffer, otherRenderbuffer, second));
    EXPECT_TRUE(shows(*otherLayer, 3, 2, second));
    // Presenting the other drawable must leave the first layer's picture untouched.
    EXPECT_TRUE(shows(*layer, 4, 6, first));
    ASSERT_TRUE(present(framebuffer, renderbuffer, third));
    EXPECT_TRUE(shows(*layer, 4, 6, third));

    layer->SetBounds(CGRect(0, 0, 5, 3));
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    // Storage is remade for the same renderbuffer at 5×3, and the next present must show the new
    // size.
    ASSERT_TRUE(context->RenderbufferStorage(GL_RENDERBUFFER_OES, layer));
    ASSERT_TRUE(present(framebuffer, renderbuffer, fourth));
    EXPECT_TRUE(shows(*layer, 5, 3, fourth));

    // A new renderbuffer in the old one's place (a GL may hand out the freed name again).
    glDeleteRenderbuffersOES(1, &renderbuffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    layer->SetBounds(CGRect(0, 0, 2, 2));
    ASSERT_TRUE(context->RenderbufferStorage(GL_RENDERBUFFER_OES, layer));
    // The framebuffer's attachment pointed at the deleted renderbuffer, so the new one has to be
    // attached again.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 renderbuffer);
    ASSERT_TRUE(present(framebuffer, renderbuffer, second));
    EXPECT_TRUE(shows(*layer, 2, 2, second));

    glDeleteFramebuffersOES(1, &otherFramebuffer);
    glDeleteRenderbuffersOES(1, &otherRenderbuffer);
}

// Each test runs once per read path. CaseName gives each case its name.
INSTANTIATE_TEST_SUITE_P(Reads, EAGLContextReadTest,
                         ::testing::Values(ReadCase{"InTheLayersByteOrder", false},
                                           ReadCase{"AsRgbaReorderedAfter", true}),
                         testsupport::CaseName());

// The process start opens the display on a worker while the main thread goes on to make its context:
// whichever comes second waits for the first, and the context works.
TEST(EglDisplayStartTest, AContextMadeWhileAnotherThreadOpensTheDisplayWaitsForItAndWorks) {
    // The worker prepares the display while this thread builds a context. Whichever comes second
    // waits, and the join finishes the opener before the context is used.
    std::thread opener([] { EglContext::PrepareDisplay(); });
    const EglContext context;
    opener.join();
    ASSERT_TRUE(context.MakeCurrent());
    // A non-null version string and no GL error show that a context made under this race really
    // works.
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(EglContext::ClearCurrent());
}

TEST(CAEAGLLayerContentsTest, APixelOutsideThePictureRaises) {
    CAEAGLLayer::Contents contents;
    contents.width = 2;
    contents.height = 1;
    // Each pixel is packed with alpha in the top byte, then red, green and blue. So 0xFF405060
    // reads as {0x40, 0x50, 0x60, 0xFF}.
    contents.pixels = {0x80102030u, 0xFF405060u};
    EXPECT_EQ(contents.Rgba(1, 0), (std::array<std::uint8_t, 4>{0x40, 0x50, 0x60, 0xFF}));
    // x must lie in [0, width) and y in [0, height). Here 2 and 1 are one past the end, and −1 is
    // below the start.
    EXPECT_THROW(contents.Rgba(2, 0), IndexOutOfRangeException);
    EXPECT_THROW(contents.Rgba(0, -1), IndexOutOfRangeException);
    EXPECT_THROW(contents.Rgba(-1, 0), IndexOutOfRangeException);
    EXPECT_THROW(contents.Rgba(0, 1), IndexOutOfRangeException);
}

TEST_F(EAGLContextTest, PresentFailsForARenderbufferNotMadeFromALayer) {
    // At this point no renderbuffer is bound, and then one is given plain storage instead of layer
    // storage. Both presents fail.
    EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
    GLuint plain = 0;
    glGenRenderbuffersOES(1, &plain);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, plain);
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 4, 4);
    EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
    glDeleteRenderbuffersOES(1, &plain);
}

TEST_F(EAGLContextTest, PresentFailsOnceTheLayerIsGone) {
    ASSERT_TRUE(MakeDrawable(CGRect(0, 0, 4, 4)));
    // With the test's reference dropped the layer is gone, so presenting into it fails.
    layer.reset();
    EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
}

TEST(CAEAGLLayerTest, KeepsItsDrawableProperties) {
    auto layer = std::make_shared<CAEAGLLayer>();
    // A layer starts with no drawable properties.
    EXPECT_EQ(layer->DrawableProperties(), nullptr);
    layer->SetDrawableProperties(NSDictionary::DictionaryWithObjects(
        {NSNumber::NumberWithBool(true), std::make_shared<NSString>(kEAGLColorFormatRGBA8)},
        {kEAGLDrawablePropertyRetainedBacking, kEAGLDrawablePropertyColorFormat}));
    auto properties = layer->DrawableProperties();
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->ObjectForKeyAs<NSNumber>(kEAGLDrawablePropertyRetainedBacking)->BoolValue());
    EXPECT_EQ(properties->ObjectForKeyAs<NSString>(kEAGLDrawablePropertyColorFormat)->Text(),
              kEAGLColorFormatRGBA8);
}

class DrawingView : public UIView {
public:
    using UIView::UIView;
    // Overriding LayerClass makes the view's layer a CAEAGLLayer.
    std::shared_ptr<CALayer> LayerClass() const override { return std::make_shared<CAEAGLLayer>(); }
};

TEST(CAEAGLLayerTest, AViewAskingForOneGetsItWithItsBounds) {
    auto view = std::make_shared<DrawingView>(CGRect(10, 20, 320, 480));
    auto layer = std::dynamic_pointer_cast<CAEAGLLayer>(view->Layer());
    ASSERT_NE(layer, nullptr);
    // The frame's origin (10, 20) does not carry over. The layer's bounds start at (0, 0) with the
    // frame's 320×480 size.
    EXPECT_EQ(layer->Bounds(), CGRect(0, 0, 320, 480));
}

} // namespace
