// The headless host: the screen lives in memory. Its main loop either runs in real time (a tool without
// a window) or, for tests, runs a script on the main thread that drives the application by hand against
// the manual clock: Advance moves time from due moment to due moment, composing after every pass.
#pragma once

#include "platform/host/Host.h"

#include <functional>
#include <string>

namespace platform::host {

class HeadlessHost : public Host {
public:
    // With a script, RunMainLoop runs it and returns (the application then ends); without one it runs
    // the main run loop in real time until the application quits.
    void SetScript(std::function<void()> script) { this->script = std::move(script); }
    void RunMainLoop(UIApplication& application) override;

    // Manual clock only: see ManualStepper::Advance; the screen is composed after every pass.
    void Advance(double seconds);
    // Runs main-thread work until the platform threads settle (ManualStepper::Settle).
    void Settle();

    // Writes the screen as it was last composed to a PNG file (see WriteScreenPng).
    void WriteScreenPng(const std::string& path);

    // One finger (0 unless given), at screen points. TouchUp without a point lifts where it last was.
    void TouchDown(CGPoint point, int finger = 0);
    void TouchMove(CGPoint point, int finger = 0);
    void TouchUp(CGPoint point, int finger = 0);
    void TouchUp(int finger = 0);
    void TouchCancel(int finger = 0);
    // Down and up at one point.
    void Tap(CGPoint point, int finger = 0);

private:
    CGPoint LastPoint(int finger) const;

    std::function<void()> script;
    std::vector<std::pair<int, CGPoint>> fingers;
};

} // namespace platform::host
