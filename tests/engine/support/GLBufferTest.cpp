// The owning handle of a GL buffer name: generated names, moves that leave the source empty, and
// deletion exactly once.
#include "engine/support/GLBuffer.h"

#include "tests/support/GLTest.h"

#include <utility>

namespace {

using Limelight::Support::GLBuffer;

class GLBufferTest : public testsupport::GLTest {};

GLuint Bound(const GLBuffer& buffer) {
    // A generated name becomes a buffer object once bound.
    glBindBuffer(GL_ARRAY_BUFFER, buffer.Name());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer.Name();
}

TEST_F(GLBufferTest, MoveLeavesTheSourceEmptyAndDeletesOnce) {
    GLBuffer a = GLBuffer::Generate();
    const GLuint name = Bound(a);
    ASSERT_NE(name, 0u);
    GLBuffer b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Name(), name);
    a.Reset(); // empty: deletes nothing
    EXPECT_TRUE(glIsBuffer(name));

    GLBuffer c = GLBuffer::Generate();
    const GLuint other = Bound(c);
    c = std::move(b);
    EXPECT_FALSE(glIsBuffer(other));
    EXPECT_EQ(c.Name(), name);
    c.Reset();
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(c.Name(), 0u);
}

TEST_F(GLBufferTest, DestructorDeletesTheBuffer) {
    GLuint name = 0;
    {
        GLBuffer buffer = GLBuffer::Generate();
        name = Bound(buffer);
        EXPECT_TRUE(glIsBuffer(name));
    }
    EXPECT_FALSE(glIsBuffer(name));
}

} // namespace
