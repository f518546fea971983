// The base class of an application's delegate, which UIApplicationMain makes by its registered class
// name, whose outlets the main interface file connects, and which hears the application's launch and
// activation. The operations do nothing unless overridden.
#pragma once

#include "platform/foundation/NSObject.h"

namespace platform {

class UIApplication;

class UIApplicationDelegate : public NSObject {
public:
    // applicationDidBecomeActive:
    virtual void OnActivated(UIApplication& application);
    // applicationDidFinishLaunching:
    virtual void FinishedLaunching(UIApplication& application);
};

} // namespace platform
