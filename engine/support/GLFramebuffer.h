// Owners of framebuffer and renderbuffer names, and the one place that makes an offscreen colour target
// (the test fixture, the benchmarks and the compositor's tests draw into one).
#pragma once

#include "engine/support/GLName.h"

namespace Limelight::Support {

namespace Detail {
// The OES entry points are pointers resolved at run time, so they cannot be template arguments
// themselves; these functions call through them.
inline void GenFramebuffers(GLsizei count, GLuint* names) {
    glGenFramebuffersOES(count, names);
}
inline void DeleteFramebuffers(GLsizei count, const GLuint* names) {
    glDeleteFramebuffersOES(count, names);
}
inline void GenRenderbuffers(GLsizei count, GLuint* names) {
    glGenRenderbuffersOES(count, names);
}
inline void DeleteRenderbuffers(GLsizei count, const GLuint* names) {
    glDeleteRenderbuffersOES(count, names);
}
} // namespace Detail

using GLFramebuffer = GLName<Detail::GenFramebuffers, Detail::DeleteFramebuffers>;
using GLRenderbuffer = GLName<Detail::GenRenderbuffers, Detail::DeleteRenderbuffers>;

// A framebuffer with its renderbuffers. Going, it deletes the depth buffer, the colour buffer and then the
// framebuffer, in the context current at that time.
struct GLOffscreenTarget {
    GLFramebuffer framebuffer;
    GLRenderbuffer colour;
    // Empty when the target has no depth buffer.
    GLRenderbuffer depth;
};

// A framebuffer with an RGBA8 colour renderbuffer of `width` x `height` and, unless `depthFormat` is 0, a
// depth renderbuffer of that format and size. The framebuffer and the colour renderbuffer are left bound;
// checking completeness is the caller's. Needs a current context.
GLOffscreenTarget MakeOffscreenTarget(GLsizei width, GLsizei height, GLenum depthFormat = 0);

} // namespace Limelight::Support
