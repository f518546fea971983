// The GL context the engine draws with: an OpenGL ES 1.1 context (over EglContext), current per thread.
// A renderbuffer gets its storage from a CAEAGLLayer, and presenting that renderbuffer copies its
// picture into the layer, where the compositor finds it.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/quartz/EglContext.h"

#include <GLES/gl.h>

#include <cstdint>
#include <map>
#include <memory>

namespace platform {

class CAEAGLLayer;

enum EAGLRenderingAPI { kEAGLRenderingAPIOpenGLES1 = 1, kEAGLRenderingAPIOpenGLES2 = 2 };

class EAGLContext : public NSObject {
public:
    // Only OpenGL ES 1 is offered (NotImplementedException otherwise); EGL failures raise
    // platform::Exception naming the call.
    explicit EAGLContext(EAGLRenderingAPI api);
    ~EAGLContext() override;

    EAGLRenderingAPI API() const { return api; }

    // Makes `context` current on the calling thread; null leaves the thread with none. False when EGL
    // refuses, and the thread's current context is then unchanged.
    static bool SetCurrentContext(std::shared_ptr<EAGLContext> context);
    // The context made current on this thread through SetCurrentContext, or null (also when another
    // GL context was made current behind its back).
    static std::shared_ptr<EAGLContext> CurrentContext();

    // Gives the renderbuffer bound to `target` (GL_RENDERBUFFER_OES) RGBA8 storage of the layer's bounds
    // (rounded to whole pixels) and ties it to the layer. False for a null layer, another target, a size
    // that is zero or too big for the GL, or when the GL refuses.
    bool RenderbufferStorage(GLenum target, const std::shared_ptr<CAEAGLLayer>& layer);
    // Copies the picture of the renderbuffer bound to `target` into the contents of the layer it was
    // made from. False when no renderbuffer tied to a live layer is bound. Bindings are left as found.
    bool PresentRenderbuffer(GLenum target);

    const EglContext& Egl() const { return egl; }

    // Makes presents read RGBA and reorder the pixels themselves, as they do where the GL cannot read
    // in the layer's byte order.
    void ReadRgbaForTesting() { readOrder = ReadOrder::Rgba; }

private:
    struct Drawable {
        std::weak_ptr<CAEAGLLayer> layer;
    };

    enum class ReadOrder { Unknown, Bgra, Rgba };

    EAGLRenderingAPI api;
    EglContext egl;
    // Renderbuffer names given storage from a layer.
    std::map<GLuint, Drawable> drawables;
    // Framebuffer the present reads through, made on first present; it dies with the context. It keeps
    // the renderbuffer last presented attached until another is presented or that one gets new storage.
    GLuint readFramebuffer = 0;
    GLuint attachedRenderbuffer = 0;
    bool attachedComplete = false;
    // How glReadPixels is asked for the picture: in the layer's byte order where the GL offers it.
    ReadOrder readOrder = ReadOrder::Unknown;
};

} // namespace platform
