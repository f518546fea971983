// The toy's Main: one GL context current for the whole run around the UIKit loop.
#include "app/Main.h"

#include "app/AppDelegate.h"
#include "app/ShakeController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"

#include <memory>

namespace kelvane {

void RegisterClasses() {
    platform::ClassRegistry::Register<AppDelegate>("AppDelegate");
    platform::ClassRegistry::Register<ShakeController>("ShakeController");
}

void Main(const std::vector<std::string>& args) {
    RegisterClasses();
    auto context = std::make_shared<platform::EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
    if (!platform::EAGLContext::SetCurrentContext(context)) {
        throw platform::InvalidOperationException("Main: the OpenGL ES 1 context cannot be made current");
    }
    // Releases the context on every way out, the error included.
    struct ContextRelease {
        std::shared_ptr<platform::EAGLContext>& context;
        ~ContextRelease() {
            platform::EAGLContext::SetCurrentContext(nullptr);
            context.reset();
        }
    } release{context};
    platform::UIApplicationMain(args, "", "AppDelegate");
}

} // namespace kelvane
