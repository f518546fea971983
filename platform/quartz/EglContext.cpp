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

// The outcome of one attempt to open a display. On failure `display` stays EGL_NO_DISPLAY and
// `failure` says why.
struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    // Set only for the surfaceless display. The constructor then asks for configs with no surface
    // type and makes no pbuffer.
    bool surfaceless = false;
    // Why no display could be had: each attempt's own cause, since EGL keeps its error per thread and the
    // attempts may run on other threads than the one that reports them.
    std::string failure;
};

// Prints the code as at least four hex digits, so error 0x5 reads "0x0005".
std::string EglError(const char* call, EGLint error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
    return std::string(call) + " failed with EGL error " + code;
}

// Reads eglGetError at once, so it must run on the failing thread before any other EGL call
// changes that thread's error.
std::string EglError(const char* call) {
    return "EglContext: " + EglError(call, eglGetError());
}

// Mesa's surfaceless platform: no window system is involved, so any thread may open it while the main
// thread talks to the window system.
const SharedDisplay& SurfacelessDisplay() {
    static SharedDisplay shared;
    static std::once_flag once;
    // The probe runs once per process and its result is kept, a failure included. Concurrent and
    // later callers all see that same outcome, and a failure is never retried.
    std::call_once(once, [] {
        // Client extensions are queried with EGL_NO_DISPLAY, before any display exists.
        if (!ContainsWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
            shared.failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr) {
            shared.failure = "EGL offers no eglGetPlatformDisplayEXT";
            return;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            shared.failure =
                EglError("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)", eglGetError());
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) {
            shared.failure = EglError("eglInitialize of the surfaceless display", eglGetError());
            return;
        }
        // Without this extension a context could not be made current with no surface, so the
        // display is not kept.
        if (!ContainsWord(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
            shared.failure = "the surfaceless display has no EGL_KHR_surfaceless_context";
            return;
        }
        // The display is stored only after every check passes, so a partial success still reads as
        // a failure.
        shared.display = display;
        shared.surfaceless = true;
    });
    return shared;
}

// The process's display: the surfaceless one, or else the default display, which connects to the window
// system and so is opened only by the thread that makes the first context (the main thread).
const SharedDisplay& OpenDisplay() {
    // The default display is tried only when the surfaceless one could not be had.
    const SharedDisplay& surfaceless = SurfacelessDisplay();
    if (surfaceless.display != EGL_NO_DISPLAY) {
        return surfaceless;
    }
    static SharedDisplay shared;
    static std::once_flag once;
    std::call_once(once, [&surfaceless] {
        // eglGetDisplay sets no error when it finds no display.
        EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY) {
            shared.failure = "eglGetDisplay(EGL_DEFAULT_DISPLAY) found no display";
        } else if (!eglInitialize(display, &major, &minor)) {
            shared.failure = EglError("eglInitialize of the default display", eglGetError());
        } else {
            shared.display = display;
            return;
        }
        // Reached only on failure, since success returns above. The message joins both causes,
        // surfaceless first, then the default display's.
        shared.failure = "EglContext: no EGL display: " + surfaceless.failure + "; " + shared.failure;
    });
    return shared;
}

} // namespace

void EglContext::PrepareDisplay() {
    // Runs only the surfaceless probe, so it touches no window system and any thread may call it
    // early.
    SurfacelessDisplay();
}

EglContext::EglContext() {
    const SharedDisplay& shared = OpenDisplay();
    if (shared.display == EGL_NO_DISPLAY) {
        // The failure is kept, so every later construction throws the same message.
        throw Exception(shared.failure);
    }
    display = shared.display;
    // EGL keeps the bound API per thread, so it is bound again on each constructing thread.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        throw Exception(EglError("eglBindAPI"));
    }

    // Zero asks for no surface support. Otherwise the 1x1 pbuffer made below needs
    // EGL_PBUFFER_BIT.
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
    // Only one config is asked for, and a count of zero means none matched.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount == 0) {
        throw Exception(EglError("eglChooseConfig"));
    }

    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        throw Exception(EglError("eglCreateContext"));
    }
    // Without the surfaceless extension, eglMakeCurrent needs a surface. A 1x1 pbuffer is enough
    // because drawing goes to renderbuffers.
    if (!shared.surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE) {
            // The message is taken before Release, whose EGL calls would replace the thread's
            // error.
            std::string message = EglError("eglCreatePbufferSurface");
            // A constructor that throws runs no destructor, so the context made above is freed
            // here.
            Release();
            throw Exception(message);
        }
    }
}

EglContext::~EglContext() {
    Release();
}

// The source is left with no handles, so its destructor's Release frees nothing.
EglContext::EglContext(EglContext&& other) noexcept
    : display(std::exchange(other.display, EGL_NO_DISPLAY))
    , context(std::exchange(other.context, EGL_NO_CONTEXT))
    , surface(std::exchange(other.surface, EGL_NO_SURFACE)) {}

EglContext& EglContext::operator=(EglContext&& other) noexcept {
    // Without this check a self-move would release the handles and then take back empty ones.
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
    // The same surface serves for draw and read, and it is EGL_NO_SURFACE on the surfaceless
    // display.
    return eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
}

bool EglContext::IsCurrent() const {
    // Compares only with the calling thread's current context.
    return context != EGL_NO_CONTEXT && eglGetCurrentContext() == context;
}

bool EglContext::ClearCurrent() {
    EGLDisplay current = eglGetCurrentDisplay();
    if (current == EGL_NO_DISPLAY) {
        // No current display means nothing is bound on this thread, so there is nothing to clear.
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
        // The surface is destroyed after the context that used it.
        eglDestroySurface(display, surface);
        surface = EGL_NO_SURFACE;
    }
    // The display is shared by every context, so it is forgotten here, not terminated.
    display = EGL_NO_DISPLAY;
}

} // namespace platform
