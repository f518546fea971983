// Registration of UIKit's classes, done once on first need (a static initialiser in a static library
// could be dropped by the linker).
#include "platform/uikit/UIKitClasses.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <mutex>

namespace platform {

void RegisterUIKitClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ClassRegistry::Register<UIView>("UIView");
        ClassRegistry::Register<UIWindow>("UIWindow");
        ClassRegistry::Register<UIImageView>("UIImageView");
        ClassRegistry::Register<UIButton>("UIButton");
        ClassRegistry::Register<UIViewController>("UIViewController");
        ClassRegistry::Register<UIApplication>("UIApplication");
    });
}

} // namespace platform
