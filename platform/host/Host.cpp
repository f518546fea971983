// The parts every host shares: the screen, composing, installation and input.
#include "platform/host/Host.h"

#include "platform/host/Compositor.h"
#include "platform/system/Errors.h"
#include "platform/system/StartupProbe.h"
#include "platform/uikit/UIApplication.h"

#include <algorithm>

namespace platform::host {

std::uint32_t ScreenSurface::Pixel(int x, int y) const {
    if (x < 0 || x >= ScreenWidth) {
        throw IndexOutOfRangeException("ScreenSurface::Pixel: x outside the screen", x);
    }
    if (y < 0 || y >= ScreenHeight) {
        throw IndexOutOfRangeException("ScreenSurface::Pixel: y outside the screen", y);
    }
    return pixels[static_cast<std::size_t>(y) * ScreenWidth + static_cast<std::size_t>(x)];
}

void ScreenSurface::Fill(std::uint32_t argb) {
    std::fill(pixels.begin(), pixels.end(), argb);
    MarkChanged();
}

Host::Host()
    : compositor(std::make_unique<host::Compositor>(screen)) {
    SetCompose(nullptr);
}

void Host::SetCompose(Compose value) {
    if (!value) {
        value = [this](ScreenSurface&) { compositor->ComposeIfChanged(); };
    }
    compose = std::move(value);
}

Host::~Host() {
    if (installed) {
        UIApplication::SetMainLoop(nullptr);
        UIApplication::SetURLOpener(nullptr);
    }
}

void Host::ComposeAndPresent() {
    compose(screen);
    if (screen.Version() != presentedVersion && Present()) {
        presentedVersion = screen.Version();
    }
    // Only once the screen as composed is shown, so that the figure is the moment the revealed interface
    // reached the screen; after a failed present the report waits for one that works.
    if (screen.Version() == presentedVersion) {
        StartupProbe::ReportIfPending();
    }
}

void Host::Install() {
    installed = true;
    UIApplication::SetMainLoop([this](UIApplication& application) { RunMainLoop(application); });
    UIApplication::SetURLOpener([this](const std::string& url) { return OpenURL(url); });
}

void Host::Touch(int finger, UITouchPhase phase, CGPoint point) {
    UIApplication::SharedApplication()->SendTouch(finger, phase, point);
}

void Host::Shake() {
    UIApplication::SharedApplication()->SendShake();
}

} // namespace platform::host
