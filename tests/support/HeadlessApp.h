// The test harness for whole applications: a headless host on the manual clock with a clean platform.
// Launch an application in-process on the calling thread (the main thread), then drive it:
//
//   testsupport::HeadlessApp app;
//   app.Launch("AppDelegate", "MainWindow.json");
//   app.Advance(1.0 / 60);
//   app.TouchDown({159, 176});
//   app.TouchUp();
//   app.Shake();
//   app.ScreenPixel(160, 240);
//
// Or run a program's own Main, which calls UIApplicationMain, with the test's steps as its main loop:
//   app.RunMain([] { kelvane::Main({}); }, [&] { app.Advance(1); ... });
// Dropping the harness (or Quit) shuts the application down: threads stopped, timers dropped.
#pragma once

#include "platform/host/HeadlessHost.h"
#include "platform/uikit/UIApplication.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {

class HeadlessApp : public platform::host::HeadlessHost {
public:
    HeadlessApp();
    ~HeadlessApp() override;

    // UIApplication::Launch with the default application class; returns the delegate.
    std::shared_ptr<platform::UIApplicationDelegate> Launch(const std::string& delegateClass,
                                                            const std::string& interfaceFile = {});
    template <typename T>
    std::shared_ptr<T> Launch(const std::string& delegateClass, const std::string& interfaceFile = {}) {
        return std::dynamic_pointer_cast<T>(Launch(delegateClass, interfaceFile));
    }
    // Calls `main` (which enters UIApplicationMain); the application's main loop is `steps`.
    void RunMain(const std::function<void()>& main, std::function<void()> steps);

    platform::UIApplication& Application() { return *platform::UIApplication::SharedApplication(); }
    // The screen's pixel at (x, y), origin top left, as r, g, b: the screen is opaque.
    std::array<int, 3> ScreenPixel(int x, int y);
    // The shake, as the phone's hardware gives it.
    using HeadlessHost::Shake;
    void Quit();
};

} // namespace testsupport
