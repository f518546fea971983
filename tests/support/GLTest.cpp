// The GL fixture: context, offscreen framebuffer and read-back helpers.
#include "tests/support/GLTest.h"

namespace testsupport {

// A fatal assertion here ends SetUp, and the test body then does not run; the context is made
// current before the target is made, since GL objects belong to the current context.
void GLTest::SetUp() {
    context = std::make_unique<platform::EglContext>();
    ASSERT_TRUE(context->MakeCurrent());

    target = Limelight::Support::MakeOffscreenTarget(Width, Height, GL_DEPTH_COMPONENT16_OES);
    ASSERT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    glViewport(0, 0, Width, Height);
}

void GLTest::TearDown() {
    // The target is released only while its context can be made current; without one the context
    // is simply dropped.
    if (context && context->MakeCurrent()) {
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        target = {};
    }
    context.reset();
}

void GLTest::UsePixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps x 0..320 and y 0..480 straight onto pixels, so the point (160, 240) lands on the
    // framebuffer's centre pixel.
    glOrthof(0, GLfloat(Width), 0, GLfloat(Height), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

Rgba GLTest::ReadPixel(int x, int y) {
    Rgba pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

Matrix GLTest::GetMatrix(GLenum which) {
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

} // namespace testsupport
