// Puts the application on the screen: after a run-loop pass, when anything shown changed, it draws
// the key window's view tree, the alert that is up and the flips in progress into the host's screen.
// Every host owns one; it installs the text measure of alerts and the image loader of interface files
// for as long as it lives.
#pragma once

#include "platform/host/Cairo.h"
#include "platform/host/ViewPainter.h"
#include "platform/system/Event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class NSTimer;
class UIView;
class UIWindow;
class UIAlertView;
class CAEAGLLayer;
struct UIViewAnimation;
} // namespace platform

namespace platform::host {

class ScreenSurface;

class Compositor {
public:
    // How often the screen is redrawn while a flip runs, whatever else runs slower.
    static constexpr double AnimationFrameInterval = 1.0 / 60;

    explicit Compositor(ScreenSurface& screen);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Draws the screen when something changed since the last composition; returns whether it drew.
    bool ComposeIfChanged();
    // Draws the screen now.
    void Compose();

    std::uint64_t CompositionCount() const { return compositions; }
    bool IsAnimating() const { return !flips.empty(); }

private:
    struct Flip {
        std::weak_ptr<UIView> view;
        std::int64_t start;
        std::int64_t duration;
        bool fromLeft;
        CairoSurface before;
    };

    // Draws the window's tree and the alert into the screen, leaving out what lies beneath `cover`; false
    // when the cover's picture turned out not to cover the screen after all.
    bool DrawScreen(UIWindow* window, UIAlertView* alert, UIView* cover);
    // The screen as a Cairo surface, and a context drawing into it, kept from one composition to the next.
    cairo_surface_t* ScreenCairoSurface();
    cairo_t* ScreenCairo();
    void StartFlip(const UIViewAnimation& animation);
    bool DrawFlip(cairo_t* cairo, UIView& view);
    void DropFinishedFlips();
    void KeepTicking();

    ScreenSurface& screen;
    CairoSurface screenSurface;
    Cairo screenCairo;
    ViewPainter painter;
    std::vector<Flip> flips;
    std::shared_ptr<NSTimer> ticker;
    std::uint64_t composedGeneration = 0;
    std::atomic<bool> layerPresented{false};
    bool composedOnce = false;
    std::uint64_t compositions = 0;
    Event<const CAEAGLLayer&>::Token presentedToken = 0;
    Event<const UIViewAnimation&>::Token animationToken = 0;
};

} // namespace platform::host
