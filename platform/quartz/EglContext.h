// An OpenGL ES 1 context made through EGL: on Mesa's surfaceless platform where it exists, otherwise on
// the default display with a 1 x 1 pbuffer. Drawing goes to framebuffer objects, never to a window, so
// the context needs no surface of its own. This is the heart of EAGLContext.
#pragma once

#include <EGL/egl.h>

namespace platform {

class EglContext {
public:
    // Raises platform::Exception naming the EGL call that failed.
    EglContext();
    // Opens the surfaceless display now, on any thread, so that the first context finds it open; a
    // context made while another thread opens it waits for that. A failure is kept for the first context,
    // which then tries the default display itself (it talks to the window system, so it is opened only
    // there) and raises both causes if that fails too.
    static void PrepareDisplay();
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    EglContext(EglContext&& other) noexcept;
    EglContext& operator=(EglContext&& other) noexcept;

    // Makes the context current on the calling thread; false when EGL refuses.
    bool MakeCurrent() const;
    bool IsCurrent() const;
    // Leaves the calling thread with no current context.
    static bool ClearCurrent();

    EGLDisplay Display() const { return display; }
    EGLContext Handle() const { return context; }
    // True when the context runs on the surfaceless platform, false on the pbuffer fallback.
    bool Surfaceless() const { return surface == EGL_NO_SURFACE; }

private:
    void Release() noexcept;

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

} // namespace platform
