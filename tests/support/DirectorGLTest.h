// Test fixture for engine tests that need the director attached, as the engine's nodes do once they are
// visited (a node's camera reads the director's display size): an EAGLContext current on the test's
// thread, a 320 x 480 host view, and the shared director attached to it, so its drawing view's
// framebuffer is bound and the GL defaults and projection are set. Afterwards the shared director, touch
// dispatcher and tick scheduler are reset, so the next test in the same process starts clean.
#pragma once

#include "engine/Director.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/uikit/UIView.h"
#include "tests/support/GLTest.h"

#include <EGL/egl.h>

#include <memory>

namespace testsupport {

// Resets the shared director, touch dispatcher and tick scheduler (whatever the test left).
void ResetEngineSingletons();

// For GL tests that draw into a context and framebuffer of their own (GLTest) but visit nodes, whose
// cameras read the director's display size: attaches the shared director to a 320 x 480 host in an
// EAGLContext of its own, then makes the GL context that was current before current again, so the test's
// GL state is untouched. Dropping it resets the engine's shared instances and restores that context again.
class AttachedDirector {
public:
    AttachedDirector();
    ~AttachedDirector();
    AttachedDirector(const AttachedDirector&) = delete;
    AttachedDirector& operator=(const AttachedDirector&) = delete;

private:
    void RestorePrevious() const;

    EGLDisplay display;
    EGLSurface draw;
    EGLSurface read;
    EGLContext previous;
    std::shared_ptr<platform::EAGLContext> context;
    std::shared_ptr<platform::UIView> host;
};

// Derives from GLTest for its read-back helpers and matchers only: it does not make GLTest's context or
// framebuffer, since drawing goes through the director's view.
class DirectorGLTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static Limelight::Director& Director() { return Limelight::Director::Shared(); }

    std::shared_ptr<platform::EAGLContext> eaglContext;
    std::shared_ptr<platform::UIView> host;
};

} // namespace testsupport
