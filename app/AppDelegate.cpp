// The launch sequence, the outlets and the reveal of the interface once the first gadget has entered.
#include "app/AppDelegate.h"

#include "app/Mark7Layer.h"
#include "app/ShakeController.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "platform/system/StartupProbe.h"
#include "platform/system/Thread.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace kelvane {

// currentMode starts as Mark7Mode because FinishedLaunching runs a Mark7 scene first. ShowModeHelp
// therefore gives the Mark7 text before any variant button has been touched.
AppDelegate::AppDelegate()
    : currentMode(Mark7Mode) {}

void AppDelegate::OnActivated(platform::UIApplication&) {}

// The order matters here. The texture base path is set before any layer builds its sprites. The
// director is attached to the engine's view before it runs the first scene. The buttons are
// connected before the reveal thread starts.
void AppDelegate::FinishedLaunching(platform::UIApplication& application) {
    platform::UIApplication::SharedApplication()->SetApplicationSupportsShakeToEdit(true);
    Limelight::TextureCache::Shared().SetBasePath(std::string(TextureFolder));
    application.SetStatusBarHidden(true, false);

    const auto mainWindow = Window();
    mainWindow->SetBackgroundColor(platform::UIColor::BlackColor());
    mainWindow->SetUserInteractionEnabled(true);
    mainWindow->SetMultipleTouchEnabled(false);

    Limelight::Director& director = Limelight::Director::Shared();
    director.SetAnimationInterval(FrameInterval);
    director.AttachInView(DirectorView()->View());
    Window()->MakeKeyAndVisible();

    // The scene enters in the director's first frame, not here.
    ViewController()->mark7Layer = std::make_shared<Mark7Layer>();
    // The layer is kept in the view controller's mark7Layer, so the shake controller reaches the
    // layer that is running.
    sceneMark7 = Limelight::Scene::Create(ViewController()->mark7Layer);
    director.RunWithScene(sceneMark7);

    ConnectLinkButtons();

    // Doubles each overlay button's bounds and keeps the origin. For example, a 22 x 22 button
    // becomes 44 x 44.
    for (const auto& button : {BtnInfoDirector(), BtnDesc()}) {
        const platform::CGRect bounds = button->Bounds();
        button->SetBounds(platform::CGRect(bounds.origin.x, bounds.origin.y, bounds.size.width * 2,
                                           bounds.size.height * 2));
    }

    ConnectShellButtons();

    // The engine's view goes into the root view now, but the root view only enters the window in
    // ShowMainUi.
    ViewController()->View()->AddSubview(DirectorView()->View());

    // The thread runs on after its handle goes; nothing stops it but the platform's shut-down.
    platform::Thread startUp([self = SharedAs<AppDelegate>()] { self->WaitReadyThenShowUi(); },
                             "the reveal thread");
    // The watcher starts after the reveal thread. Both wait on the same `ready` flag, so their
    // order is free.
    startUp.Start();
    StartVolumeWatcher();
}

// Because it sleeps before the first test, the wait lasts at least one ReadyPollInterval even when
// `ready` is already set. For example, a flag set at 0.25 s is seen at the third test, at about
// 0.3 s.
bool AppDelegate::WaitUntilReady() {
    do {
        if (!platform::Thread::Sleep(ReadyPollInterval)) {
            return false; // the platform is shutting down
        }
    } while (!ready.load());
    return true;
}

void AppDelegate::WaitReadyThenShowUi() {
    if (!WaitUntilReady()) {
        return;
    }
    // The `true` makes this thread wait for ShowMainUi to finish. The thread's lambda holds a
    // shared reference to the delegate for as long as it runs.
    PerformOnMainThread([this] { ShowMainUi(); }, true);
}

// The three buttons are brought to the front of the engine's view so they sit above what it draws.
// The no-sound button stays hidden until the volume watcher finds the output muted.
void AppDelegate::ShowMainUi() {
    Window()->AddSubview(ViewController()->View());
    const auto& overlay = DirectorView()->View();
    overlay->BringSubviewToFront(BtnInfoDirector());
    overlay->BringSubviewToFront(BtnDesc());
    overlay->BringSubviewToFront(BtnNoSound());
    BtnNoSound()->SetHidden(true);
    ImgLoading()->RemoveFromSuperview();
    platform::StartupProbe::MarkRevealed();
}

// The outlet is read afresh on every call, so the field follows whatever is connected now.
template <typename T>
std::shared_ptr<T> AppDelegate::ReadOutlet(const char* name, std::shared_ptr<T>& field) {
    field = Outlet<T>(name);
    return field;
}

// The field takes a copy before `value` is moved into SetOutlet.
template <typename T>
void AppDelegate::WriteOutlet(const char* name, std::shared_ptr<T>& field, std::shared_ptr<T> value) {
    field = value;
    SetOutlet(name, std::move(value));
}

// `#field` turns the field's name into the outlet name. Each field must therefore be spelled
// exactly as its outlet in the interface file.
#define KELVANE_OUTLET(Property, Type, field)                                                                \
    std::shared_ptr<Type> AppDelegate::Property() {                                                          \
        return ReadOutlet(#field, field);                                                                    \
    }                                                                                                        \
    void AppDelegate::Set##Property(std::shared_ptr<Type> value) {                                           \
        WriteOutlet(#field, field, std::move(value));                                                        \
    }

KELVANE_OUTLET(Window, platform::UIWindow, window)
KELVANE_OUTLET(ViewController, ShakeController, viewController)
KELVANE_OUTLET(BtnSupport, platform::UIButton, btnSupport)
KELVANE_OUTLET(BtnInfoDirector, platform::UIButton, btnInfoDirector)
KELVANE_OUTLET(DescView, platform::UIViewController, descView)
KELVANE_OUTLET(DirectorView, ShakeController, directorView)
KELVANE_OUTLET(ImgLoading, platform::UIImageView, imgLoading)
KELVANE_OUTLET(BtnMark6, platform::UIButton, btnMark6)
KELVANE_OUTLET(BtnMark7, platform::UIButton, btnMark7)
KELVANE_OUTLET(BtnMarkQ, platform::UIButton, btnMarkQ)
KELVANE_OUTLET(BtnDesc, platform::UIButton, btnDesc)
KELVANE_OUTLET(BtnNoSound, platform::UIButton, btnNoSound)
KELVANE_OUTLET(BtnBrindlex, platform::UIButton, btnBrindlex)

#undef KELVANE_OUTLET

} // namespace kelvane
