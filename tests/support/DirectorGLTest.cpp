// The attached-director fixture and the reset of the engine's shared instances.
#include "tests/support/DirectorGLTest.h"

#include "engine/TickScheduler.h"
#include "engine/TouchDispatcher.h"

namespace testsupport {

void ResetEngineSingletons() {
    Limelight::Director::Shared().ResetForTesting();
    Limelight::TouchDispatcher::Shared().ResetForTesting();
    Limelight::TickScheduler::Shared().ResetForTesting();
}

void DirectorGLTest::SetUp() {
    ResetEngineSingletons();
    eaglContext = std::make_shared<platform::EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
    ASSERT_TRUE(platform::EAGLContext::SetCurrentContext(eaglContext));
    host = std::make_shared<platform::UIView>(platform::CGRect(0, 0, Width, Height));
    Director().AttachInView(host);
}

void DirectorGLTest::TearDown() {
    // The drawing view deletes its buffers through the context, so the reset comes first.
    ResetEngineSingletons();
    host.reset();
    platform::EAGLContext::SetCurrentContext(nullptr);
    eaglContext.reset();
}

} // namespace testsupport
