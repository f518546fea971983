// The shared application: launch and shut-down, settings, and the routing of fingers, shakes and alerts.
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "platform/system/Thread.h"
#include "platform/uikit/InterfaceFile.h"
#include "platform/uikit/UIKitClasses.h"

#include <algorithm>

namespace platform {

namespace {

// Launch may replace this with the principal class instance. Shutdown moves it out, so the next
// SharedApplication call makes a fresh plain UIApplication.
std::shared_ptr<UIApplication>& Shared() {
    static std::shared_ptr<UIApplication> shared;
    return shared;
}

UIApplication::MainLoop& InstalledMainLoop() {
    static UIApplication::MainLoop loop;
    return loop;
}

UIApplication::URLOpener& Opener() {
    static UIApplication::URLOpener opener;
    return opener;
}

// Every touch and event timestamp comes from this one clock, in seconds.
double Seconds() {
    return Clock::ToSeconds(Clock::Now());
}

} // namespace

std::shared_ptr<UIApplication> UIApplication::SharedApplication() {
    if (!Shared()) {
        Shared() = std::make_shared<UIApplication>();
    }
    return Shared();
}

// The order matters. Classes are registered before ClassRegistry::Create needs them, and the
// principal instance is installed before SharedApplication could make a plain one. Any cast
// failure throws before the delegate hears anything.
std::shared_ptr<UIApplication> UIApplication::Launch(const std::string& principalClassName,
                                                     const std::string& delegateClassName,
                                                     const std::string& interfaceFile) {
    RegisterUIKitClasses();
    NSRunLoop::MainRunLoop()->ClaimMainThread();
    if (!principalClassName.empty()) {
        auto made = std::dynamic_pointer_cast<UIApplication>(ClassRegistry::Create(principalClassName));
        if (!made) {
            throw InvalidCastException("UIApplicationMain: the principal class '" + principalClassName +
                                           "' is not a UIApplication",
                                       "platform::UIApplication");
        }
        Shared() = made;
    }
    std::shared_ptr<UIApplication> application = SharedApplication();
    std::shared_ptr<NSObject> made = ClassRegistry::Create(delegateClassName);
    auto delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(made);
    if (!delegate) {
        throw InvalidCastException("UIApplicationMain: the delegate class '" + delegateClassName +
                                       "' is not a UIApplicationDelegate",
                                   "platform::UIApplicationDelegate");
    }
    application->SetDelegate(delegate);
    if (!interfaceFile.empty()) {
        // The loaded objects are kept on the application so they live for the whole run; the
        // delegate is passed as the file's owner.
        application->interfaceObjects = InterfaceFile::Load(interfaceFile, delegate.get()).objects;
    }
    // FinishedLaunching comes only after the interface file has been loaded, and OnActivated
    // follows it.
    delegate->FinishedLaunching(*application);
    application->SendBecameActive();
    return application;
}

// Threads stop first, so none touch what is torn down after them. The first responder resigns
// while views are still alive. The fields of the moved-out instance are cleared explicitly,
// because other holders may keep that instance.
void UIApplication::Shutdown() {
    Thread::StopAll();
    NSRunLoop::MainRunLoop()->Reset();
    UIView::ClearCommittedAnimations();
    if (UIResponder* first = UIResponder::FirstResponder()) {
        first->ResignFirstResponder();
    }
    std::shared_ptr<UIApplication> application = std::move(Shared());
    if (application) {
        application->touches.clear();
        application->visibleAlert.reset();
        application->waitingAlerts.clear();
        application->keyWindow.reset();
        application->windows.clear();
        application->interfaceObjects.clear();
        application->delegate.reset();
    }
}

Event<>& UIApplication::WillTerminate() {
    static Event<> event;
    return event;
}

void UIApplication::SetMainLoop(MainLoop loop) {
    InstalledMainLoop() = std::move(loop);
}

void UIApplication::Quit() {
    // Wake breaks WaitForWork, so a Quit from another thread or a timer ends the loop without
    // waiting for the next fire date.
    quitRequested = true;
    NSRunLoop::MainRunLoop()->Wake();
}

void UIApplication::RunDefaultMainLoop() {
    auto loop = NSRunLoop::MainRunLoop();
    while (!quitRequested) {
        loop->RunPass(NSDefaultRunLoopMode);
        // Re-checked after the pass, so a pass that called Quit does not then sleep until the next
        // timer.
        if (!quitRequested) {
            loop->WaitForWork(loop->NextFireDate(NSDefaultRunLoopMode));
        }
    }
}

void UIApplication::SetStatusBarHidden(bool hidden, bool) {
    statusBarHidden = hidden;
}

void UIApplication::SetStatusBarOrientation(UIInterfaceOrientation orientation, bool) {
    statusBarOrientation = orientation;
}

bool UIApplication::OpenURL(const std::shared_ptr<NSURL>& url) {
    if (!url) {
        return false;
    }
    // The URL is recorded even when the opener then refuses it.
    openedURLs.push_back(url->AbsoluteString());
    return Opener() ? Opener()(url->AbsoluteString()) : true;
}

void UIApplication::SetURLOpener(URLOpener opener) {
    Opener() = std::move(opener);
}

void UIApplication::MakeKeyWindow(const std::shared_ptr<UIWindow>& window) {
    if (!window) {
        return;
    }
    // A window already listed becomes key without being added a second time; a null window changes
    // nothing.
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
        windows.push_back(window);
    }
    keyWindow = window;
    UIView::InvalidateDisplay();
}

// Each delivery builds its own one-touch set and event stamped with the touch's time; Stationary
// goes to TouchesMoved.
void UIApplication::Deliver(UITouchPhase phase, const std::shared_ptr<UITouch>& touch) {
    std::shared_ptr<UIView> view = touch->View();
    NSSet<UITouch> set{touch};
    UIEvent event(UIEventType::Touches, UIEventSubtype::None, touch->Timestamp());
    switch (phase) {
    case UITouchPhase::Began:
        view->TouchesBegan(set, &event);
        break;
    case UITouchPhase::Moved:
    case UITouchPhase::Stationary:
        view->TouchesMoved(set, &event);
        break;
    case UITouchPhase::Ended:
        view->TouchesEnded(set, &event);
        break;
    case UITouchPhase::Cancelled:
        view->TouchesCancelled(set, &event);
        break;
    }
}

void UIApplication::SendTouch(int finger, UITouchPhase phase, CGPoint screenPoint) {
    auto active = std::find_if(touches.begin(), touches.end(),
                               [finger](const ActiveTouch& t) { return t.finger == finger; });
    auto ignored = std::find(ignoredFingers.begin(), ignoredFingers.end(), finger);
    bool lifts = phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
    // An ignored finger stays silent until it ends or is cancelled; then its number is freed to
    // land again.
    if (ignored != ignoredFingers.end()) {
        if (lifts) {
            ignoredFingers.erase(ignored);
        }
        return;
    }
    if (phase == UITouchPhase::Began) {
        // A second Began for a finger already down is dropped rather than starting a second touch.
        if (active != touches.end()) {
            return; // the finger is down already
        }
        // While an alert is up it is the only hit-test root, so no view outside it can receive a
        // new touch.
        std::shared_ptr<UIView> root = visibleAlert ? std::static_pointer_cast<UIView>(visibleAlert)
                                                    : std::static_pointer_cast<UIView>(keyWindow);
        std::shared_ptr<UIView> hit;
        if (root && !root->IsHidden()) {
            UIEvent probe(UIEventType::Touches, UIEventSubtype::None, Seconds());
            hit = root->HitTest(root->ConvertPointFromScreen(screenPoint), &probe);
        }
        // Example: finger 1 holds a button with multiple touch off. Finger 2 then lands on the
        // same button, so it is ignored until it lifts.
        bool busy = hit && !hit->IsMultipleTouchEnabled() &&
                    std::any_of(touches.begin(), touches.end(),
                                [&](const ActiveTouch& t) { return t.touch->View() == hit; });
        if (!hit || busy) {
            ignoredFingers.push_back(finger);
            return;
        }
        auto touch = std::make_shared<UITouch>(hit, screenPoint, Seconds());
        touches.push_back({finger, touch});
        Deliver(UITouchPhase::Began, touch);
        return;
    }
    if (active == touches.end()) {
        return; // a finger the platform never saw land
    }
    // The touch is copied before erase, because erase invalidates `active`.
    std::shared_ptr<UITouch> touch = active->touch;
    // It is removed before delivery, so a handler that calls CancelAllTouches does not cancel this
    // finger a second time.
    if (lifts) {
        touches.erase(active);
    }
    touch->Update(phase, screenPoint, Seconds());
    Deliver(phase, touch);
}

void UIApplication::CancelAllTouches() {
    std::vector<ActiveTouch> cancelled;
    // Swapping the list out first means handlers that begin or cancel touches while the loop runs
    // do not disturb the iteration. Clearing the ignored fingers lets every finger land afresh.
    cancelled.swap(touches);
    ignoredFingers.clear();
    for (const ActiveTouch& active : cancelled) {
        // The cancelled touch keeps the location it last had.
        active.touch->Update(UITouchPhase::Cancelled, active.touch->LocationInView(nullptr), Seconds());
        Deliver(UITouchPhase::Cancelled, active.touch);
    }
}

void UIApplication::SendBecameActive() {
    // Kept alive through the call: the delegate may be replaced while it runs.
    if (const std::shared_ptr<UIApplicationDelegate> keep = delegate) {
        keep->OnActivated(*this);
    }
}

void UIApplication::SendShake() {
    UIResponder* target = UIResponder::FirstResponder();
    if (!target) {
        // A shake with no first responder goes to the key window; with neither, it is dropped.
        target = keyWindow.get();
    }
    if (!target) {
        return;
    }
    // Keep the receiver alive through both calls (a handler may drop the last reference).
    std::shared_ptr<UIResponder> keep = target->SharedAs<UIResponder>();
    UIEvent event(UIEventType::Motion, UIEventSubtype::MotionShake, Seconds());
    target->MotionBegan(UIEventSubtype::MotionShake, &event);
    target->MotionEnded(UIEventSubtype::MotionShake, &event);
}

void UIApplication::EnqueueAlert(const std::shared_ptr<UIAlertView>& alert) {
    // Null, the visible alert and an alert already waiting are all ignored, so Show is idempotent.
    if (!alert || alert == visibleAlert ||
        std::find(waitingAlerts.begin(), waitingAlerts.end(), alert) != waitingAlerts.end()) {
        return;
    }
    if (visibleAlert) {
        waitingAlerts.push_back(alert);
        return;
    }
    // Only the first alert becomes visible at once; it takes every later touch, so the touches in
    // progress are cancelled.
    visibleAlert = alert;
    UIView::InvalidateDisplay();
    CancelAllTouches();
}

void UIApplication::RemoveAlert(const std::shared_ptr<UIAlertView>& alert) {
    if (alert != visibleAlert) {
        // A waiting alert just leaves the queue; this does nothing when the alert is not in it.
        std::erase(waitingAlerts, alert);
        return;
    }
    // Dropped only after the caller's button handler has returned: the caller holds `alert`.
    visibleAlert.reset();
    UIView::InvalidateDisplay();
    if (!waitingAlerts.empty()) {
        // Waiting alerts are shown first in, first out, and each promotion cancels touches again.
        visibleAlert = waitingAlerts.front();
        waitingAlerts.pop_front();
        CancelAllTouches();
    }
}

int UIApplicationMain(const std::vector<std::string>&, const std::string& principalClassName,
                      const std::string& delegateClassName) {
    // The destructor runs on every way out, including a throw from Launch or the loop, so Shutdown
    // always comes last.
    struct ShutdownAtExit {
        ~ShutdownAtExit() { UIApplication::Shutdown(); }
    } shutdown;
    std::shared_ptr<UIApplication> application =
        UIApplication::Launch(principalClassName, delegateClassName, UIApplication::MainInterfaceFile);
    try {
        if (InstalledMainLoop()) {
            InstalledMainLoop()(*application);
        } else {
            application->RunDefaultMainLoop();
        }
    } catch (...) {
        // The loop's error is the one the caller hears of; one from ending the run is only reported.
        try {
            UIApplication::WillTerminate().Raise();
        } catch (...) {
            Console::WriteLine("UIApplicationMain: ending the run failed: " + DescribeCurrentException());
        }
        throw;
    }
    // On a normal return WillTerminate is raised here; any error from it propagates before
    // Shutdown runs.
    UIApplication::WillTerminate().Raise();
    return 0;
}

} // namespace platform
