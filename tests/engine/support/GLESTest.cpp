// The GL this machine offers: a real OpenGL ES 1 context with the extensions the engine relies on.
#include "tests/support/GLTest.h"

namespace {

using testsupport::GLTest;
using testsupport::PixelNear;
using testsupport::Rgba;

// Each test gets the context set up by testsupport::GLTest, so these checks run against the GL the
// other engine tests draw with.
class GLESTest : public GLTest {};

// HasGLExtension matches whole names only: a prefix of a listed name, such as GL_OES_point for
// GL_OES_point_sprite, is not found, and neither is the empty string.
TEST_F(GLESTest, ContextIsOpenGLES1WithTheEngineExtensions) {
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_THAT(version, ::testing::HasSubstr("OpenGL ES-CM 1."));
    for (const char* name : {"GL_OES_framebuffer_object", "GL_OES_point_sprite", "GL_OES_point_size_array"}) {
        EXPECT_TRUE(Limelight::Support::HasGLExtension(name)) << name;
    }
    EXPECT_FALSE(Limelight::Support::HasGLExtension("GL_OES_point"));
    EXPECT_FALSE(Limelight::Support::HasGLExtension(""));
}

TEST_F(GLESTest, ClearReachesTheFramebuffer) {
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Green 0.5 scales to 127.5, which the GL may store as 127 or 128, so a tolerance of 1 is
    // allowed.
    EXPECT_THAT(ReadPixel(0, 0), PixelNear(Rgba{255, 128, 0, 255}, 1));
    // Opposite corners are both checked, so the clear is shown to cover the whole framebuffer and
    // not just its origin.
    EXPECT_THAT(ReadPixel(Width - 1, Height - 1), PixelNear(Rgba{255, 128, 0, 255}, 1));
}

} // namespace
