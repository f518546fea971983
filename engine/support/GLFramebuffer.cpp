// Making an offscreen colour target.
#include "engine/support/GLFramebuffer.h"

namespace Limelight::Support {

GLOffscreenTarget MakeOffscreenTarget(GLsizei width, GLsizei height, GLenum depthFormat) {
    GLOffscreenTarget target;
    target.framebuffer = GLFramebuffer::Generate();
    // The framebuffer is bound before anything is attached, because glFramebufferRenderbufferOES
    // attaches to whichever framebuffer is bound.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, target.framebuffer.Name());
    target.colour = GLRenderbuffer::Generate();
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, target.colour.Name());
    // The colour format is always RGBA8, whatever depthFormat is.
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 target.colour.Name());
    // depthFormat goes to glRenderbufferStorageOES unchecked, as the internal format.
    if (depthFormat != 0) {
        target.depth = GLRenderbuffer::Generate();
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, target.depth.Name());
        glRenderbufferStorageOES(GL_RENDERBUFFER_OES, depthFormat, width, height);
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                     target.depth.Name());
        // Binds the colour renderbuffer again, so it is the one left bound whether or not a depth
        // buffer was made.
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, target.colour.Name());
    }
    return target;
}

} // namespace Limelight::Support
