// The application's delegate: builds the shell around the engine's view at launch and holds the
// process-wide ready flag that the variant layers set once they have entered.
#pragma once

#include "platform/uikit/UIApplicationDelegate.h"

#include <atomic>

namespace kelvane {

class AppDelegate : public platform::UIApplicationDelegate {
public:
    // Set by every variant layer at the end of its entry; never cleared. Worker threads poll it.
    static inline std::atomic<bool> ready{false};
};

} // namespace kelvane
