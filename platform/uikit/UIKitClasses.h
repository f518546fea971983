// Registers UIKit's own classes with the class registry under their phone names (UIView, UIWindow,
// UIImageView, UIButton, UIViewController, UIApplication), so that interface files can name them.
// Idempotent; the loader and the launch call it, so nobody else needs to.
#pragma once

namespace platform {

void RegisterUIKitClasses();

} // namespace platform
