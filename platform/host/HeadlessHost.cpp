// Headless main loop and the convenience of driving it by hand.
#include "platform/host/HeadlessHost.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/host/ManualStepper.h"
#include "platform/host/ScreenPng.h"
#include "platform/uikit/UIApplication.h"

#include <algorithm>

namespace platform::host {

// With a script, the real-time loop never runs: the script drives the application itself, and
// returning from it ends the main loop whether or not a quit was requested.
void HeadlessHost::RunMainLoop(UIApplication& application) {
    if (script) {
        script();
        return;
    }
    auto loop = NSRunLoop::MainRunLoop();
    while (!application.IsQuitRequested()) {
        loop->RunPass(NSDefaultRunLoopMode);
        ComposeAndPresent();
        // Checked again after the pass, so that a quit requested during the pass or the
        // composition ends the loop without sleeping first.
        if (!application.IsQuitRequested()) {
            loop->WaitForWork(loop->NextFireDate(NSDefaultRunLoopMode));
        }
    }
}

void HeadlessHost::Advance(double seconds) {
    ManualStepper::Advance(seconds, [this] { ComposeAndPresent(); });
}

void HeadlessHost::WriteScreenPng(const std::string& path) {
    host::WriteScreenPng(Screen(), path);
}

void HeadlessHost::Settle() {
    ManualStepper::Settle();
}

// A finger that is not down reads as the origin, so TouchUp or TouchCancel of an unknown finger
// sends its touch at CGPoint{}.
CGPoint HeadlessHost::LastPoint(int finger) const {
    auto it =
        std::find_if(fingers.begin(), fingers.end(), [finger](const auto& f) { return f.first == finger; });
    return it == fingers.end() ? CGPoint{} : it->second;
}

void HeadlessHost::TouchDown(CGPoint point, int finger) {
    // A second TouchDown of a finger already down replaces its entry, so each finger has at most
    // one last point.
    std::erase_if(fingers, [finger](const auto& f) { return f.first == finger; });
    fingers.emplace_back(finger, point);
    Touch(finger, UITouchPhase::Began, point);
}

void HeadlessHost::TouchMove(CGPoint point, int finger) {
    // A finger that is not down gets no entry here, but its Moved touch is still sent below.
    for (auto& f : fingers) {
        if (f.first == finger) {
            f.second = point;
        }
    }
    Touch(finger, UITouchPhase::Moved, point);
}

void HeadlessHost::TouchUp(CGPoint point, int finger) {
    std::erase_if(fingers, [finger](const auto& f) { return f.first == finger; });
    Touch(finger, UITouchPhase::Ended, point);
}

void HeadlessHost::TouchUp(int finger) {
    TouchUp(LastPoint(finger), finger);
}

void HeadlessHost::TouchCancel(int finger) {
    // Read before the erase, which would otherwise leave only the origin to send.
    CGPoint point = LastPoint(finger);
    std::erase_if(fingers, [finger](const auto& f) { return f.first == finger; });
    Touch(finger, UITouchPhase::Cancelled, point);
}

void HeadlessHost::Tap(CGPoint point, int finger) {
    TouchDown(point, finger);
    TouchUp(point, finger);
}

} // namespace platform::host
