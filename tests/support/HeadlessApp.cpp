// The whole-application harness: manual clock, clean platform, installed headless host.
#include "tests/support/HeadlessApp.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Clock.h"
#include "tests/support/ManualClock.h"

#include <cstdint>

namespace testsupport {

// An application left by an earlier test is shut down first, and the host is installed last, on
// the clean main thread and manual clock.
HeadlessApp::HeadlessApp() {
    platform::UIApplication::Shutdown();
    platform::NSRunLoop::MainRunLoop()->ClaimMainThread();
    platform::Clock::UseManual(ManualClock::Start());
    Install();
}

HeadlessApp::~HeadlessApp() {
    // Shutdown runs while the manual clock is still in use.
    Quit();
    platform::Clock::UseReal();
}

std::shared_ptr<platform::UIApplicationDelegate> HeadlessApp::Launch(const std::string& delegateClass,
                                                                     const std::string& interfaceFile) {
    return platform::UIApplication::Launch({}, delegateClass, interfaceFile)->Delegate();
}

void HeadlessApp::RunMain(const std::function<void()>& main, std::function<void()> steps) {
    // The script lasts only while `main` runs and is cleared afterwards.
    SetScript(std::move(steps));
    main();
    SetScript(nullptr);
}

void HeadlessApp::Quit() {
    platform::UIApplication::Shutdown();
}

std::array<int, 3> HeadlessApp::ScreenPixel(int x, int y) {
    // The pixel is 0xAARRGGBB and alpha is dropped: 0xFF102030 gives {16, 32, 48}.
    const std::uint32_t argb = Screen().Pixel(x, y);
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

} // namespace testsupport
