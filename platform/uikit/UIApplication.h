// The application: the shared instance with its delegate and windows, the status bar and shake-to-edit
// settings, opening URLs, and the way in of input from the host: fingers, the shake, and the modal
// alerts that capture touches. UIApplicationMain launches it and runs the main run loop.
//
// Input rules, where the phone leaves room: each finger is one UITouch from began to ended or
// cancelled, delivered alone in its own set to the view it first hit; a finger that lands on a view with
// multiple touch off while another finger is on that view is ignored until it lifts; a finger that hits
// nothing is ignored. A shake goes to the first responder (else the key window) as motion began and
// ended with the shake subtype, whether or not shake-to-edit is on (that switch only governs the
// phone's undo prompt, which does not exist here).
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/foundation/NSURL.h"
#include "platform/system/Event.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIWindow.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class UIInterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4
};

class UIApplication : public UIResponder {
public:
    // The name of the main interface file in the bundle.
    static inline const std::string MainInterfaceFile = "MainWindow.json";

    // Made on first use when no application has been launched.
    static std::shared_ptr<UIApplication> SharedApplication();

    // Launch without the run loop (UIApplicationMain's first half; a test host calls it directly):
    // makes the shared application (of `principalClassName`, empty for UIApplication) and the delegate
    // by its registered class name, loads `interfaceFile` (a bundle name or a path; empty for none) with
    // the delegate as owner, then sends FinishedLaunching and OnActivated. On the calling thread, which
    // becomes the main thread.
    static std::shared_ptr<UIApplication> Launch(const std::string& principalClassName,
                                                 const std::string& delegateClassName,
                                                 const std::string& interfaceFile);
    // Ends the application: stops every platform thread, drops the shared application, its windows,
    // alerts and interface objects, the main run loop's timers and work, and recorded animations, so that
    // a new application (or test) starts clean.
    static void Shutdown();
    // Raised by UIApplicationMain on the main thread once the main loop has returned (also when it ended
    // with an error), before the shut-down: whatever the run started that must be released while the
    // process's GL context is still current (the engine's running scene) ends here. The delegate hears
    // nothing of it.
    static Event<>& WillTerminate();

    // How UIApplicationMain runs the main loop; a host installs its own. The default runs the main run
    // loop in real time, without a screen, until Quit.
    using MainLoop = std::function<void(UIApplication&)>;
    static void SetMainLoop(MainLoop loop);
    // Asks the main loop to return (the window was closed).
    void Quit();
    bool IsQuitRequested() const { return quitRequested; }
    void RunDefaultMainLoop();

    const std::shared_ptr<UIApplicationDelegate>& Delegate() const { return delegate; }
    void SetDelegate(std::shared_ptr<UIApplicationDelegate> value) { delegate = std::move(value); }

    bool ApplicationSupportsShakeToEdit() const { return shakeToEdit; }
    void SetApplicationSupportsShakeToEdit(bool value) { shakeToEdit = value; }
    bool IsStatusBarHidden() const { return statusBarHidden; }
    void SetStatusBarHidden(bool hidden, bool animated);
    UIInterfaceOrientation StatusBarOrientation() const { return statusBarOrientation; }
    void SetStatusBarOrientation(UIInterfaceOrientation orientation, bool animated);

    // Records the URL and hands it to the URL opener (the windowed host opens it on the desktop);
    // returns the opener's answer, true when there is none, false for a null URL.
    bool OpenURL(const std::shared_ptr<NSURL>& url);
    const std::vector<std::string>& OpenedURLs() const { return openedURLs; }
    // Process-wide, set by the host; it outlives application instances.
    using URLOpener = std::function<bool(const std::string& url)>;
    static void SetURLOpener(URLOpener opener);

    const std::shared_ptr<UIWindow>& KeyWindow() const { return keyWindow; }
    const std::vector<std::shared_ptr<UIWindow>>& Windows() const { return windows; }
    void MakeKeyWindow(const std::shared_ptr<UIWindow>& window);

    // Input from the host, on the main thread; points in screen coordinates.
    void SendTouch(int finger, UITouchPhase phase, CGPoint screenPoint);
    void SendShake();
    // The application is in the foreground again (the host's window came back after being hidden), as
    // at launch: the delegate's applicationDidBecomeActive:.
    void SendBecameActive();
    // Cancels every touch in progress (an alert appears, the window loses focus).
    void CancelAllTouches();
    std::size_t ActiveTouchCount() const { return touches.size(); }

    const std::shared_ptr<UIAlertView>& VisibleAlert() const { return visibleAlert; }
    std::size_t WaitingAlertCount() const { return waitingAlerts.size(); }
    void EnqueueAlert(const std::shared_ptr<UIAlertView>& alert);
    void RemoveAlert(const std::shared_ptr<UIAlertView>& alert);

    // The objects of the main interface file, kept for the whole run.
    const std::vector<std::shared_ptr<NSObject>>& InterfaceObjects() const { return interfaceObjects; }

private:
    struct ActiveTouch {
        int finger;
        std::shared_ptr<UITouch> touch;
    };

    void Deliver(UITouchPhase phase, const std::shared_ptr<UITouch>& touch);

    std::shared_ptr<UIApplicationDelegate> delegate;
    bool shakeToEdit = false;
    bool statusBarHidden = false;
    UIInterfaceOrientation statusBarOrientation = UIInterfaceOrientation::Portrait;
    std::vector<std::string> openedURLs;
    std::shared_ptr<UIWindow> keyWindow;
    std::vector<std::shared_ptr<UIWindow>> windows;
    std::vector<ActiveTouch> touches;
    std::vector<int> ignoredFingers;
    std::shared_ptr<UIAlertView> visibleAlert;
    std::deque<std::shared_ptr<UIAlertView>> waitingAlerts;
    std::vector<std::shared_ptr<NSObject>> interfaceObjects;
    bool quitRequested = false;
};

// Launches the application (see UIApplication::Launch, with the bundle's main interface file), runs
// the main loop on the calling thread until Quit, raises WillTerminate, then shuts the application down.
// Returns 0.
int UIApplicationMain(const std::vector<std::string>& args, const std::string& principalClassName,
                      const std::string& delegateClassName);

} // namespace platform
