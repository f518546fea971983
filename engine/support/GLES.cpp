// Resolution of the GL extension entry points, once per process.
#include "engine/support/GLES.h"

#include "platform/system/Errors.h"
#include "platform/system/WordList.h"

#include <EGL/egl.h>

#include <string>

namespace Limelight::Support {

namespace {

// Casts the address to the field's exact pointer type. A null result raises platform::Exception
// naming the entry point, so a GL that lacks any one of them fails when GLExtensions is first
// used, not later when a call goes through a null pointer.
template <typename Function> void Resolve(Function& target, const char* name) {
    target = reinterpret_cast<Function>(eglGetProcAddress(name));
    if (target == nullptr) {
        throw platform::Exception(std::string("GLExtensions: the GL offers no entry point ") + name);
    }
}

// Names are resolved in this order and the first missing one throws, so the later ones are not
// tried.
GLExtensionFunctions ResolveAll() {
    GLExtensionFunctions f{};
    Resolve(f.IsRenderbufferOES, "glIsRenderbufferOES");
    Resolve(f.BindRenderbufferOES, "glBindRenderbufferOES");
    Resolve(f.DeleteRenderbuffersOES, "glDeleteRenderbuffersOES");
    Resolve(f.GenRenderbuffersOES, "glGenRenderbuffersOES");
    Resolve(f.RenderbufferStorageOES, "glRenderbufferStorageOES");
    Resolve(f.GetRenderbufferParameterivOES, "glGetRenderbufferParameterivOES");
    Resolve(f.IsFramebufferOES, "glIsFramebufferOES");
    Resolve(f.BindFramebufferOES, "glBindFramebufferOES");
    Resolve(f.DeleteFramebuffersOES, "glDeleteFramebuffersOES");
    Resolve(f.GenFramebuffersOES, "glGenFramebuffersOES");
    Resolve(f.CheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
    Resolve(f.FramebufferRenderbufferOES, "glFramebufferRenderbufferOES");
    Resolve(f.FramebufferTexture2DOES, "glFramebufferTexture2DOES");
    Resolve(f.GetFramebufferAttachmentParameterivOES, "glGetFramebufferAttachmentParameterivOES");
    Resolve(f.GenerateMipmapOES, "glGenerateMipmapOES");
    return f;
}

} // namespace

const GLExtensionFunctions& GLExtensions() {
    // A function-local static is initialised once, even across threads. If ResolveAll throws, the
    // initialisation is not finished and the next call tries again.
    static const GLExtensionFunctions functions = ResolveAll();
    return functions;
}

bool HasGLExtension(const char* name) {
    // The cast is needed because glGetString returns const GLubyte*, not a char string.
    return platform::ContainsWord(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

} // namespace Limelight::Support
