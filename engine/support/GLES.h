// The engine's one GL header: OpenGL ES 1.1 with the framebuffer-object entry points resolved once
// through eglGetProcAddress, so that engine code calls them by their own GL names. (glPointSizePointerOES
// is core in ES 1.1 and comes from the library itself.)
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Limelight::Support {

struct GLExtensionFunctions {
    PFNGLISRENDERBUFFEROESPROC IsRenderbufferOES;
    PFNGLBINDRENDERBUFFEROESPROC BindRenderbufferOES;
    PFNGLDELETERENDERBUFFERSOESPROC DeleteRenderbuffersOES;
    PFNGLGENRENDERBUFFERSOESPROC GenRenderbuffersOES;
    PFNGLRENDERBUFFERSTORAGEOESPROC RenderbufferStorageOES;
    PFNGLGETRENDERBUFFERPARAMETERIVOESPROC GetRenderbufferParameterivOES;
    PFNGLISFRAMEBUFFEROESPROC IsFramebufferOES;
    PFNGLBINDFRAMEBUFFEROESPROC BindFramebufferOES;
    PFNGLDELETEFRAMEBUFFERSOESPROC DeleteFramebuffersOES;
    PFNGLGENFRAMEBUFFERSOESPROC GenFramebuffersOES;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC CheckFramebufferStatusOES;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC FramebufferRenderbufferOES;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC FramebufferTexture2DOES;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVOESPROC GetFramebufferAttachmentParameterivOES;
    PFNGLGENERATEMIPMAPOESPROC GenerateMipmapOES;
};

// Resolved on first use; the pointers stay valid for the whole process.
const GLExtensionFunctions& GLExtensions();

// Whether the current context's GL_EXTENSIONS lists `name` as a whole word. Needs a current context.
bool HasGLExtension(const char* name);

} // namespace Limelight::Support

#define glIsRenderbufferOES (::Limelight::Support::GLExtensions().IsRenderbufferOES)
#define glBindRenderbufferOES (::Limelight::Support::GLExtensions().BindRenderbufferOES)
#define glDeleteRenderbuffersOES (::Limelight::Support::GLExtensions().DeleteRenderbuffersOES)
#define glGenRenderbuffersOES (::Limelight::Support::GLExtensions().GenRenderbuffersOES)
#define glRenderbufferStorageOES (::Limelight::Support::GLExtensions().RenderbufferStorageOES)
#define glGetRenderbufferParameterivOES (::Limelight::Support::GLExtensions().GetRenderbufferParameterivOES)
#define glIsFramebufferOES (::Limelight::Support::GLExtensions().IsFramebufferOES)
#define glBindFramebufferOES (::Limelight::Support::GLExtensions().BindFramebufferOES)
#define glDeleteFramebuffersOES (::Limelight::Support::GLExtensions().DeleteFramebuffersOES)
#define glGenFramebuffersOES (::Limelight::Support::GLExtensions().GenFramebuffersOES)
#define glCheckFramebufferStatusOES (::Limelight::Support::GLExtensions().CheckFramebufferStatusOES)
#define glFramebufferRenderbufferOES (::Limelight::Support::GLExtensions().FramebufferRenderbufferOES)
#define glFramebufferTexture2DOES (::Limelight::Support::GLExtensions().FramebufferTexture2DOES)
#define glGetFramebufferAttachmentParameterivOES                                                             \
    (::Limelight::Support::GLExtensions().GetFramebufferAttachmentParameterivOES)
#define glGenerateMipmapOES (::Limelight::Support::GLExtensions().GenerateMipmapOES)
