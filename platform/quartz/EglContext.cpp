// EGL set-up for OpenGL ES 1. The display is opened once per process and shared by every context.
#include "platform/quartz/EglContext.h"

#include "platform/system/Errors.h"
#include "platform/system/WordList.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

namespace {

struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfaceless = false;
    // EGL's error after a failed initialisation. EGL keeps errors per thread, and the display may have
    // been opened by another thread's first context, so the code is kept for the thread that reports it.
    EGLint error = EGL_SUCCESS;
};

std::string EglError(const char* call, EGLint error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
    return std::string("EglContext: ") + call + " failed with EGL error " + code;
}

std::string EglError(const char* call) {
    return EglError(call, eglGetError());
}

EGLDisplay TryInitialize(EGLDisplay display) {
    if (display == EGL_NO_DISPLAY) {
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        return EGL_NO_DISPLAY;
    }
    return display;
}

const SharedDisplay& OpenDisplay() {
    static SharedDisplay shared;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (ContainsWord(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay != nullptr) {
                EGLDisplay display = TryInitialize(
                    getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
                if (display != EGL_NO_DISPLAY &&
                    ContainsWord(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
                    shared = {display, true};
                    return;
                }
            }
        }
        shared = {TryInitialize(eglGetDisplay(EGL_DEFAULT_DISPLAY)), false};
        if (shared.display == EGL_NO_DISPLAY) {
            shared.error = eglGetError();
        }
    });
    return shared;
}

} // namespace

void EglContext::PrepareDisplay() {
    OpenDisplay();
}

EglContext::EglContext() {
    const SharedDisplay& shared = OpenDisplay();
    if (shared.display == EGL_NO_DISPLAY) {
        throw Exception(EglError("eglInitialize", shared.error));
    }
    display = shared.display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        throw Exception(EglError("eglBindAPI"));
    }

    const EGLint surfaceType = shared.surfaceless ? 0 : EGL_PBUFFER_BIT;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES_BIT,
                                       EGL_SURFACE_TYPE,
                                       surfaceType,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount == 0) {
        throw Exception(EglError("eglChooseConfig"));
    }

    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        throw Exception(EglError("eglCreateContext"));
    }
    if (!shared.surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE) {
            std::string message = EglError("eglCreatePbufferSurface");
            Release();
            throw Exception(message);
        }
    }
}

EglContext::~EglContext() {
    Release();
}

EglContext::EglContext(EglContext&& other) noexcept
    : display(std::exchange(other.display, EGL_NO_DISPLAY))
    , context(std::exchange(other.context, EGL_NO_CONTEXT))
    , surface(std::exchange(other.surface, EGL_NO_SURFACE)) {}

EglContext& EglContext::operator=(EglContext&& other) noexcept {
    if (this != &other) {
        Release();
        display = std::exchange(other.display, EGL_NO_DISPLAY);
        context = std::exchange(other.context, EGL_NO_CONTEXT);
        surface = std::exchange(other.surface, EGL_NO_SURFACE);
    }
    return *this;
}

bool EglContext::MakeCurrent() const {
    if (context == EGL_NO_CONTEXT) {
        return false;
    }
    return eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
}

bool EglContext::IsCurrent() const {
    return context != EGL_NO_CONTEXT && eglGetCurrentContext() == context;
}

bool EglContext::ClearCurrent() {
    EGLDisplay current = eglGetCurrentDisplay();
    if (current == EGL_NO_DISPLAY) {
        return true;
    }
    return eglMakeCurrent(current, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

void EglContext::Release() noexcept {
    if (context != EGL_NO_CONTEXT) {
        // EGL defers destroying a context that is current somewhere; leave this thread's binding first.
        if (eglGetCurrentContext() == context) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display, context);
        context = EGL_NO_CONTEXT;
    }
    if (surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, surface);
        surface = EGL_NO_SURFACE;
    }
    display = EGL_NO_DISPLAY;
}

} // namespace platform
