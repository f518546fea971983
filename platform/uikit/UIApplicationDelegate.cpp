// The delegate's default operations do nothing.
#include "platform/uikit/UIApplicationDelegate.h"

namespace platform {

void UIApplicationDelegate::OnActivated(UIApplication&) {}

void UIApplicationDelegate::FinishedLaunching(UIApplication&) {}

} // namespace platform
