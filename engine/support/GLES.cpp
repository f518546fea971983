// Resolution of the GL extension entry points, once per process.
#include "engine/support/GLES.h"

#include "platform/system/Errors.h"

#include <EGL/egl.h>

#include <cstring>
#include <string>

namespace Limelight::Support {

namespace {

template <typename Function> void Resolve(Function& target, const char* name) {
    target = reinterpret_cast<Function>(eglGetProcAddress(name));
    if (target == nullptr) {
        throw platform::Exception(std::string("GLExtensions: the GL offers no entry point ") + name);
    }
}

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
    static const GLExtensionFunctions functions = ResolveAll();
    return functions;
}

bool HasGLExtension(const char* name) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (list == nullptr || name == nullptr || *name == '\0') {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

} // namespace Limelight::Support
