// The attached-director fixture and the reset of the engine's shared instances.
#include "tests/support/DirectorGLTest.h"

#include "engine/ActionManager.h"
#include "engine/TickScheduler.h"
#include "engine/TouchDispatcher.h"

namespace testsupport {

// Clears the director, touch dispatcher, tick scheduler and action manager shared instances, so
// that no state carries from one test into the next. It is called both when a fixture starts and
// when it ends.
void ResetEngineSingletons() {
    Limelight::Director::Shared().ResetForTesting();
    Limelight::TouchDispatcher::Shared().ResetForTesting();
    Limelight::TickScheduler::Shared().ResetForTesting();
    Limelight::ActionManager::Shared().ResetForTesting();
}

// Records the EGL display, surfaces and context that are current on entry, so they can be put back
// once the director is attached.
AttachedDirector::AttachedDirector()
    : display(eglGetCurrentDisplay())
    , draw(eglGetCurrentSurface(EGL_DRAW))
    , read(eglGetCurrentSurface(EGL_READ))
    , previous(eglGetCurrentContext()) {
    ResetEngineSingletons();
    context = std::make_shared<platform::EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
    platform::EAGLContext::SetCurrentContext(context);
    host = std::make_shared<platform::UIView>(platform::CGRect(0, 0, 320, 480));
    // Attaching needs the new context to be current, which is why RestorePrevious runs only after
    // this call.
    Limelight::Director::Shared().AttachInView(host);
    RestorePrevious();
}

AttachedDirector::~AttachedDirector() {
    ResetEngineSingletons();
    platform::EAGLContext::SetCurrentContext(nullptr);
    RestorePrevious();
}

// If a context was current before, eglMakeCurrent restores it with its surfaces. Otherwise the
// EAGL current context is cleared, leaving none current.
void AttachedDirector::RestorePrevious() const {
    if (previous != EGL_NO_CONTEXT) {
        eglMakeCurrent(display, draw, read, previous);
    } else {
        platform::EAGLContext::SetCurrentContext(nullptr);
    }
}

void DirectorGLTest::SetUp() {
    ResetEngineSingletons();
    eaglContext = std::make_shared<platform::EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
    // ASSERT ends SetUp when the context cannot be made current, so the director is never attached
    // without one.
    ASSERT_TRUE(platform::EAGLContext::SetCurrentContext(eaglContext));
    host = std::make_shared<platform::UIView>(platform::CGRect(0, 0, Width, Height));
    Director().AttachInView(host);
}

void DirectorGLTest::TearDown() {
    // The drawing view deletes its buffers through the context, so the reset comes first.
    ResetEngineSingletons();
    // The host is dropped while eaglContext is still current, and eaglContext is released only
    // after the current context has been cleared.
    host.reset();
    platform::EAGLContext::SetCurrentContext(nullptr);
    eaglContext.reset();
}

} // namespace testsupport
