// Composition: what to draw, when, and the bookkeeping of flips. A flip's old picture is the part of
// the screen the view covered when the animation was committed (the block's changes have taken effect
// by then, but the screen still shows the state before them).
#include "platform/host/Compositor.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/host/AlertPainter.h"
#include "platform/host/FlipPainter.h"
#include "platform/host/Host.h"
#include "platform/host/TextLayout.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/system/Clock.h"
#include "platform/uikit/InterfaceFile.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <cmath>

namespace platform::host {

namespace {

CairoSurface NewSurface(CGSize size) {
    const int width = std::max(1, static_cast<int>(std::lround(size.width)));
    const int height = std::max(1, static_cast<int>(std::lround(size.height)));
    return CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

} // namespace

Compositor::Compositor(ScreenSurface& screen)
    : screen(screen) {
    // The alert's title is the only text drawn bold; it is also the only one at the title's size.
    UIAlertView::SetTextMeasure([](const std::string& text, float width, float fontSize) {
        const auto weight =
            fontSize == UIAlertView::TitleFontSize ? TextLayout::Weight::Bold : TextLayout::Weight::Regular;
        return TextLayout::Measure(text, width, fontSize, weight);
    });
    InterfaceFile::SetImageLoader([](const std::string& name) { return UIImage::LoadNamed(name); });
    presentedToken =
        CAEAGLLayer::ContentsPresented().Subscribe([this](const CAEAGLLayer&) { layerPresented = true; });
    animationToken = UIView::AnimationCommitted().Subscribe(
        [this](const UIViewAnimation& animation) { StartFlip(animation); });
    painter.SetInterceptor([this](cairo_t* cairo, UIView& view) { return DrawFlip(cairo, view); });
}

Compositor::~Compositor() {
    CAEAGLLayer::ContentsPresented().Unsubscribe(presentedToken);
    UIView::AnimationCommitted().Unsubscribe(animationToken);
    UIAlertView::SetTextMeasure(nullptr);
    InterfaceFile::SetImageLoader(nullptr);
    if (ticker) {
        ticker->Invalidate();
    }
}

bool Compositor::ComposeIfChanged() {
    const bool changed = !composedOnce || composedGeneration != UIView::DisplayGeneration() ||
                         layerPresented.load() || !flips.empty();
    if (!changed) {
        return false;
    }
    Compose();
    return true;
}

void Compositor::Compose() {
    composedOnce = true;
    composedGeneration = UIView::DisplayGeneration();
    layerPresented = false;
    ++compositions;
    DropFinishedFlips();

    std::shared_ptr<UIApplication> application = UIApplication::SharedApplication();
    std::shared_ptr<UIWindow> window = application->KeyWindow();
    if (window && !window->IsVisible()) {
        window.reset();
    }
    const std::shared_ptr<UIAlertView> alert = application->VisibleAlert();
    // A GL picture over the whole screen hides whatever would be drawn beneath it. A flip draws views in
    // its own way, so while one runs everything is drawn.
    UIView* cover = window && flips.empty()
                        ? painter.OpaqueCover(*window, CGSize{float(ScreenWidth), float(ScreenHeight)})
                        : nullptr;
    if (!DrawScreen(window.get(), alert.get(), cover)) {
        DrawScreen(window.get(), alert.get(), nullptr);
    }
    screen.MarkChanged();
    painter.Prune();
    if (!flips.empty()) {
        KeepTicking();
    }
}

bool Compositor::DrawScreen(UIWindow* window, UIAlertView* alert, UIView* cover) {
    if (!cover) {
        screen.Fill(0xFF000000u);
    }
    cairo_t* cairo = ScreenCairo();
    cairo_surface_mark_dirty(ScreenCairoSurface());
    painter.SetCover(cover, CGSize{float(ScreenWidth), float(ScreenHeight)});
    cairo_save(cairo);
    cairo_new_path(cairo);
    try {
        if (window) {
            painter.DrawTree(cairo, *window);
        }
        if (alert) {
            AlertPainter::Draw(cairo, *alert);
        }
    } catch (...) {
        // Whatever the failed drawing left in the context goes with it.
        painter.SetCover(nullptr, {});
        screenCairo.reset();
        throw;
    }
    const bool complete = !cover || painter.CoverDrawn();
    painter.SetCover(nullptr, {});
    cairo_restore(cairo);
    cairo_surface_flush(ScreenCairoSurface());
    // A context in an error state draws nothing more; the next composition starts a fresh one.
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        screenCairo.reset();
    }
    return complete;
}

cairo_surface_t* Compositor::ScreenCairoSurface() {
    if (!screenSurface) {
        screenSurface = CairoSurface(cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(screen.Data()), CAIRO_FORMAT_ARGB32, ScreenWidth, ScreenHeight,
            ScreenSurface::Stride()));
    }
    return screenSurface.get();
}

cairo_t* Compositor::ScreenCairo() {
    if (!screenCairo) {
        screenCairo = Cairo(cairo_create(ScreenCairoSurface()));
    }
    return screenCairo.get();
}

void Compositor::StartFlip(const UIViewAnimation& animation) {
    const bool flip = animation.transition == UIViewAnimationTransition::FlipFromLeft ||
                      animation.transition == UIViewAnimationTransition::FlipFromRight;
    std::shared_ptr<UIView> view = animation.view.lock();
    UIView::InvalidateDisplay();
    if (!flip || !view || animation.duration <= 0) {
        return;
    }
    std::erase_if(flips, [&](const Flip& f) { return f.view.lock() == view; });
    // The old picture: the screen under the view as it was last composed.
    const CGSize size = view->Bounds().size;
    const CGPoint origin = view->ConvertPointToScreen(view->Bounds().origin);
    CairoSurface before = NewSurface(size);
    cairo_surface_t* shown = ScreenCairoSurface();
    cairo_surface_mark_dirty(shown);
    Cairo cairo(cairo_create(before.get()));
    cairo_set_source_surface(cairo.get(), shown, -origin.x, -origin.y);
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cairo.get());
    cairo.reset();
    flips.push_back(Flip{view, animation.start, Clock::FromSeconds(animation.duration),
                         animation.transition == UIViewAnimationTransition::FlipFromLeft, std::move(before)});
    KeepTicking();
}

bool Compositor::DrawFlip(cairo_t* cairo, UIView& view) {
    auto found =
        std::find_if(flips.begin(), flips.end(), [&](const Flip& f) { return f.view.lock().get() == &view; });
    if (found == flips.end()) {
        return false;
    }
    const double progress = std::clamp(
        static_cast<double>(Clock::Now() - found->start) / static_cast<double>(found->duration), 0.0, 1.0);
    CairoSurface after = NewSurface(view.Bounds().size);
    {
        Cairo inner(cairo_create(after.get()));
        painter.DrawContents(inner.get(), view);
    }
    cairo_surface_flush(after.get());
    FlipPainter::Draw(cairo, view.Frame(), progress, found->fromLeft, found->before.get(), after.get());
    return true;
}

void Compositor::DropFinishedFlips() {
    const std::int64_t now = Clock::Now();
    std::erase_if(flips, [now](const Flip& f) { return f.view.expired() || now - f.start >= f.duration; });
    if (flips.empty() && ticker) {
        ticker->Invalidate();
        ticker.reset();
    }
}

// A repeating timer on the main run loop while flips run: its passes bring the compositions. Adding it
// again is harmless, and brings it back should the run loop have been reset.
void Compositor::KeepTicking() {
    if (!ticker) {
        ticker = NSTimer::TimerWithTimeInterval(
            AnimationFrameInterval, [](NSTimer&) {}, true);
    }
    NSRunLoop::MainRunLoop()->AddTimer(ticker, NSDefaultRunLoopMode);
}

} // namespace platform::host
