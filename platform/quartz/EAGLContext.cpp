// EAGL over EGL: the per-thread current context, renderbuffer storage taken from a layer, and the
// present that reads the renderbuffer back into the layer. The OES framebuffer entry points are
// resolved here through eglGetProcAddress, since the platform sits below the engine's GL glue.
#include "platform/quartz/EAGLContext.h"

#include "platform/quartz/CAEAGLLayer.h"
#include "platform/system/Errors.h"

#include <EGL/egl.h>
#include <GLES/glext.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

namespace {

struct FramebufferFunctions {
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage;
    PFNGLGETRENDERBUFFERPARAMETERIVOESPROC getRenderbufferParameteriv;
    PFNGLISRENDERBUFFEROESPROC isRenderbuffer;
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus;
};

template <typename F> F Resolve(const char* name) {
    auto function = reinterpret_cast<F>(eglGetProcAddress(name));
    if (function == nullptr) {
        throw Exception(std::string("EAGLContext: the GL offers no ") + name);
    }
    return function;
}

const FramebufferFunctions& Functions() {
    static const FramebufferFunctions functions{
        Resolve<PFNGLBINDRENDERBUFFEROESPROC>("glBindRenderbufferOES"),
        Resolve<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorageOES"),
        Resolve<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>("glGetRenderbufferParameterivOES"),
        Resolve<PFNGLISRENDERBUFFEROESPROC>("glIsRenderbufferOES"),
        Resolve<PFNGLGENFRAMEBUFFERSOESPROC>("glGenFramebuffersOES"),
        Resolve<PFNGLBINDFRAMEBUFFEROESPROC>("glBindFramebufferOES"),
        Resolve<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>("glFramebufferRenderbufferOES"),
        Resolve<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>("glCheckFramebufferStatusOES"),
    };
    return functions;
}

thread_local std::shared_ptr<EAGLContext> current;

// Makes `context` current for the life of the guard and puts back whatever EGL had before, so that
// working on a context that is not current disturbs no caller.
class ScopedCurrent {
public:
    explicit ScopedCurrent(const EglContext& context)
        : display(eglGetCurrentDisplay())
        , draw(eglGetCurrentSurface(EGL_DRAW))
        , read(eglGetCurrentSurface(EGL_READ))
        , previous(eglGetCurrentContext())
        , switched(!context.IsCurrent()) {
        ok = !switched || context.MakeCurrent();
    }
    ~ScopedCurrent() {
        if (!switched) {
            return;
        }
        if (previous != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, draw, read, previous);
        } else {
            EglContext::ClearCurrent();
        }
    }
    ScopedCurrent(const ScopedCurrent&) = delete;
    ScopedCurrent& operator=(const ScopedCurrent&) = delete;
    bool Ok() const { return ok; }

private:
    EGLDisplay display;
    EGLSurface draw;
    EGLSurface read;
    EGLContext previous;
    bool switched;
    bool ok = false;
};

GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Whether glReadPixels gives GL_BGRA_EXT bytes here, which on a little-endian machine are the layer's
// 0xAARRGGBB words as they are.
bool OffersBgraReads() {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    }
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr) {
        return false;
    }
    const std::string_view all(extensions);
    constexpr std::string_view name = "GL_EXT_read_format_bgra";
    for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) {
            return true;
        }
    }
    return false;
}

// Turns pixels read as R, G, B, A bytes into 0xAARRGGBB words in place.
void RgbaToArgbWords(std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t p[4];
        std::memcpy(p, &pixels[i], 4);
        pixels[i] =
            (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
}

// Rounds half to even, as layer sizes are rounded everywhere else.
int WholePixels(float size) {
    return static_cast<int>(std::nearbyint(size));
}

} // namespace

EAGLContext::EAGLContext(EAGLRenderingAPI api)
    : api(api) {
    if (api != kEAGLRenderingAPIOpenGLES1) {
        throw NotImplementedException("EAGLContext: only kEAGLRenderingAPIOpenGLES1 is offered, not API " +
                                      std::to_string(static_cast<int>(api)));
    }
}

// The read framebuffer and every other GL object of the context go with the EGL context.
EAGLContext::~EAGLContext() = default;

bool EAGLContext::SetCurrentContext(std::shared_ptr<EAGLContext> context) {
    if (!context) {
        if (!EglContext::ClearCurrent()) {
            return false;
        }
        current.reset();
        return true;
    }
    if (!context->egl.MakeCurrent()) {
        return false;
    }
    current = std::move(context);
    return true;
}

std::shared_ptr<EAGLContext> EAGLContext::CurrentContext() {
    if (current && !current->egl.IsCurrent()) {
        return nullptr;
    }
    return current;
}

bool EAGLContext::RenderbufferStorage(GLenum target, const std::shared_ptr<CAEAGLLayer>& layer) {
    if (!layer || target != GL_RENDERBUFFER_OES) {
        return false;
    }
    const int width = WholePixels(layer->Bounds().Width());
    const int height = WholePixels(layer->Bounds().Height());
    if (width <= 0 || height <= 0) {
        return false;
    }
    ScopedCurrent scope(egl);
    if (!scope.Ok()) {
        return false;
    }
    const FramebufferFunctions& gl = Functions();
    const GLint maximum = Integer(GL_MAX_RENDERBUFFER_SIZE_OES);
    const auto renderbuffer = static_cast<GLuint>(Integer(GL_RENDERBUFFER_BINDING_OES));
    if (renderbuffer == 0 || width > maximum || height > maximum) {
        return false;
    }
    // New storage may change what the read framebuffer makes of it; attach and check it afresh.
    if (renderbuffer == attachedRenderbuffer) {
        attachedRenderbuffer = 0;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    gl.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    drawables[renderbuffer] = Drawable{layer};
    return true;
}

bool EAGLContext::PresentRenderbuffer(GLenum target) {
    if (target != GL_RENDERBUFFER_OES) {
        return false;
    }
    ScopedCurrent scope(egl);
    if (!scope.Ok()) {
        return false;
    }
    const FramebufferFunctions& gl = Functions();
    const auto renderbuffer = static_cast<GLuint>(Integer(GL_RENDERBUFFER_BINDING_OES));
    auto found = drawables.find(renderbuffer);
    if (renderbuffer == 0 || found == drawables.end() || !gl.isRenderbuffer(renderbuffer)) {
        return false;
    }
    std::shared_ptr<CAEAGLLayer> layer = found->second.layer.lock();
    if (!layer) {
        drawables.erase(found);
        return false;
    }
    GLint width = 0, height = 0;
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (readOrder == ReadOrder::Unknown) {
        readOrder = OffersBgraReads() ? ReadOrder::Bgra : ReadOrder::Rgba;
    }

    // Read through a framebuffer of our own, so the picture is the renderbuffer's whatever is bound.
    const GLint savedFramebuffer = Integer(GL_FRAMEBUFFER_BINDING_OES);
    if (readFramebuffer == 0) {
        gl.genFramebuffers(1, &readFramebuffer);
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, readFramebuffer);
    if (attachedRenderbuffer != renderbuffer) {
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                   renderbuffer);
        attachedRenderbuffer = renderbuffer;
        attachedComplete = gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    }
    if (attachedComplete) {
        // Rows of four-byte pixels are packed tight at any alignment up to 4.
        const GLint savedAlignment = Integer(GL_PACK_ALIGNMENT);
        if (savedAlignment > 4) {
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
        }
        const ReadOrder order = readOrder;
        layer->WriteContents(width, height, [&](std::uint32_t* pixels) {
            if (order == ReadOrder::Bgra) {
                glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
            } else {
                glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
                RgbaToArgbWords(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            }
        });
        if (savedAlignment > 4) {
            glPixelStorei(GL_PACK_ALIGNMENT, savedAlignment);
        }
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(savedFramebuffer));
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer);
    return attachedComplete;
}

} // namespace platform
