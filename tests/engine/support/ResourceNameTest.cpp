// The owners of GL names, kind by kind: a moved-from owner is empty and releases nothing, the owner it moved
// to deletes the name exactly once. Also the offscreen target that the GL fixture draws into.
#include "engine/support/GLBuffer.h"
#include "engine/support/GLFramebuffer.h"
#include "engine/support/GLTexture.h"

#include "tests/support/GLTest.h"

#include <type_traits>
#include <utility>

namespace {

using namespace Limelight::Support;

// How to make a generated name an object of its kind (names become objects once bound) and how to ask
// whether it still is one.
template <class Owner> struct Kind;
// Texture and buffer names are unbound back to 0 straight after binding, so no test leaves a stale
// binding behind.
template <> struct Kind<GLTexture> {
    static void Bind(GLuint name) {
        glBindTexture(GL_TEXTURE_2D, name);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    static bool Exists(GLuint name) { return glIsTexture(name); }
};
template <> struct Kind<GLBuffer> {
    static void Bind(GLuint name) {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    static bool Exists(GLuint name) { return glIsBuffer(name); }
};
// Framebuffer and renderbuffer bindings are restored to whatever was bound before, so the binding
// the GL fixture set up is left as it was.
template <> struct Kind<GLFramebuffer> {
    static void Bind(GLuint name) {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, name);
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(previous));
    }
    static bool Exists(GLuint name) { return glIsFramebufferOES(name); }
};
template <> struct Kind<GLRenderbuffer> {
    static void Bind(GLuint name) {
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previous);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, name);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(previous));
    }
    static bool Exists(GLuint name) { return glIsRenderbufferOES(name); }
};

// Made generates an owner, reports its name through the out-parameter and binds it so that Exists
// is true. It then returns the owner by value, which needs a move.
template <class Owner> class ResourceNameTest : public testsupport::GLTest {
protected:
    static Owner Made(GLuint& name) {
        Owner owner = Owner::Generate();
        name = owner.Name();
        Kind<Owner>::Bind(name);
        return owner;
    }
};

using Kinds = ::testing::Types<GLTexture, GLBuffer, GLFramebuffer, GLRenderbuffer>;

class KindNames {
public:
    // The index is ignored. The chain tests each owner type in turn, and the fourth one,
    // GLRenderbuffer, falls through to the last return.
    template <class Owner> static std::string GetName(int) {
        if (std::is_same_v<Owner, GLTexture>) {
            return "Texture";
        }
        if (std::is_same_v<Owner, GLBuffer>) {
            return "Buffer";
        }
        if (std::is_same_v<Owner, GLFramebuffer>) {
            return "Framebuffer";
        }
        return "Renderbuffer";
    }
};

TYPED_TEST_SUITE(ResourceNameTest, Kinds, KindNames);

// Checked at compile time only: the tests below depend on moves that cannot throw and on copies
// being impossible.
TYPED_TEST(ResourceNameTest, IsMoveOnly) {
    static_assert(!std::is_copy_constructible_v<TypeParam>);
    static_assert(!std::is_copy_assignable_v<TypeParam>);
    static_assert(std::is_nothrow_move_constructible_v<TypeParam>);
    static_assert(std::is_nothrow_move_assignable_v<TypeParam>);
}

// The name must survive the moved-from owner's Reset and its destruction at the brace. Either one
// deleting it would make the Exists checks fail.
TYPED_TEST(ResourceNameTest, AMovedFromOwnerIsEmptyAndReleasesNothing) {
    GLuint name = 0;
    TypeParam kept;
    {
        TypeParam first = this->Made(name);
        ASSERT_NE(name, 0u);
        ASSERT_TRUE(Kind<TypeParam>::Exists(name));
        kept = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(first.Name(), 0u);
        first.Reset();
        EXPECT_TRUE(Kind<TypeParam>::Exists(name));
    } // `first` goes, empty
    EXPECT_TRUE(Kind<TypeParam>::Exists(name));
    EXPECT_EQ(kept.Name(), name);

    // Move construction must also empty its source, just as move assignment did above.
    TypeParam constructed(std::move(kept));
    EXPECT_EQ(kept.Name(), 0u);
    EXPECT_EQ(constructed.Name(), name);
    EXPECT_TRUE(Kind<TypeParam>::Exists(name));
}

// The temporary returned by Made is moved into owner, and that empty temporary deletes nothing. So
// only the name being replaced goes, and moved exists until Reset.
TYPED_TEST(ResourceNameTest, TheOwnerDeletesItsNameOnceWhenReassignedResetOrGone) {
    GLuint replaced = 0;
    GLuint moved = 0;
    TypeParam owner = this->Made(replaced);
    owner = this->Made(moved);
    EXPECT_FALSE(Kind<TypeParam>::Exists(replaced));
    EXPECT_EQ(owner.Name(), moved);
    owner.Reset();
    EXPECT_FALSE(Kind<TypeParam>::Exists(moved));
    EXPECT_EQ(owner.Name(), 0u);

    GLuint scoped = 0;
    {
        TypeParam gone = this->Made(scoped);
        EXPECT_TRUE(Kind<TypeParam>::Exists(scoped));
    }
    EXPECT_FALSE(Kind<TypeParam>::Exists(scoped));
}

class OffscreenTargetTest : public testsupport::GLTest {};

// Leaves the given renderbuffer bound, so callers must check the renderbuffer binding before
// calling it.
GLint RenderbufferParameter(GLuint renderbuffer, GLenum parameter) {
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    GLint value = 0;
    glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, parameter, &value);
    return value;
}

// The binding checks come before the parameter queries, because RenderbufferParameter rebinds the
// renderbuffer. The colour format is expected to be GL_RGBA8_OES whatever depth format is passed.
TEST_F(OffscreenTargetTest, IsCompleteBoundAndOfTheGivenSize) {
    GLOffscreenTarget made = MakeOffscreenTarget(64, 32, GL_DEPTH_COMPONENT16_OES);
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(GLuint(bound), made.framebuffer.Name());
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(GLuint(bound), made.colour.Name());
    EXPECT_EQ(RenderbufferParameter(made.colour.Name(), GL_RENDERBUFFER_WIDTH_OES), 64);
    EXPECT_EQ(RenderbufferParameter(made.colour.Name(), GL_RENDERBUFFER_HEIGHT_OES), 32);
    EXPECT_EQ(RenderbufferParameter(made.colour.Name(), GL_RENDERBUFFER_INTERNAL_FORMAT_OES), GL_RGBA8_OES);
    EXPECT_EQ(RenderbufferParameter(made.depth.Name(), GL_RENDERBUFFER_HEIGHT_OES), 32);

    // Without a depth format, the target's depth owner is empty.
    EXPECT_FALSE(MakeOffscreenTarget(8, 8).depth);
}

// Moving a target moves all three owners. Assigning an empty target with kept = {} releases the
// names it held.
TEST_F(OffscreenTargetTest, AMovedFromTargetIsEmptyAndReleasesNothing) {
    GLOffscreenTarget kept;
    {
        GLOffscreenTarget made = MakeOffscreenTarget(16, 16, GL_DEPTH_COMPONENT16_OES);
        kept = std::move(made);
        EXPECT_FALSE(made.framebuffer);
        EXPECT_FALSE(made.colour);
        EXPECT_FALSE(made.depth);
    }
    EXPECT_TRUE(glIsFramebufferOES(kept.framebuffer.Name()));
    EXPECT_TRUE(glIsRenderbufferOES(kept.colour.Name()));
    EXPECT_TRUE(glIsRenderbufferOES(kept.depth.Name()));
    const GLuint framebuffer = kept.framebuffer.Name();
    kept = {};
    EXPECT_FALSE(glIsFramebufferOES(framebuffer));
}

} // namespace
