// The application's delegate: the launch sequence that builds the shell around the engine's view and
// runs the first gadget, the outlets into the interface file, the start-up thread that reveals the
// interface once a gadget has entered, and the process-wide ready flag that the gadgets set.
#pragma once

#include "platform/uikit/UIApplicationDelegate.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform {
class UIApplication;
class UIButton;
class UIImageView;
class UIViewController;
class UIWindow;
} // namespace platform

namespace Limelight {
class Scene;
}

namespace kelvane {

class ShakeController;

class AppDelegate : public platform::UIApplicationDelegate {
public:
    // Mode keys: which variant is shown.
    static constexpr const char* Mark7Mode = "Mk-7";
    static constexpr const char* MarkQMode = "Mk-Q-beam";
    static constexpr const char* Mark6Mode = "Mk-6s";
    // The texture folder of the bundle.
    static constexpr const char* TextureFolder = "Images";
    static constexpr double FrameInterval = 1.0 / 60;
    // How often the start-up thread looks at `ready`.
    static constexpr double ReadyPollInterval = 0.1;

    // Set by every variant layer at the end of its entry; never cleared. Worker threads poll it.
    static inline std::atomic<bool> ready{false};

    AppDelegate();

    void OnActivated(platform::UIApplication& application) override;
    void FinishedLaunching(platform::UIApplication& application) override;

    // Body of the start-up thread: every 100 ms (the first test after the first sleep) until `ready`,
    // then ShowMainUi on the main thread, waited for.
    void WaitReadyThenShowUi();
    // Main thread: the root view into the window, the overlay buttons to the front, the no-sound
    // button hidden and the loading image gone.
    void ShowMainUi();

    // Outlets. A getter reads the connected object afresh, keeps it in its field and returns it (null
    // when unconnected); an object of another type raises platform::InvalidCastException. A setter keeps
    // the reference and connects it under the same name.
    std::shared_ptr<platform::UIWindow> Window();
    void SetWindow(std::shared_ptr<platform::UIWindow> value);
    std::shared_ptr<ShakeController> ViewController();
    void SetViewController(std::shared_ptr<ShakeController> value);
    std::shared_ptr<platform::UIButton> BtnSupport();
    void SetBtnSupport(std::shared_ptr<platform::UIButton> value);
    std::shared_ptr<platform::UIButton> BtnInfoDirector();
    void SetBtnInfoDirector(std::shared_ptr<platform::UIButton> value);
    std::shared_ptr<platform::UIViewController> DescView();
    void SetDescView(std::shared_ptr<platform::UIViewController> value);
    std::shared_ptr<ShakeController> DirectorView();
    void SetDirectorView(std::shared_ptr<ShakeController> value);
    std::shared_ptr<platform::UIImageView> ImgLoading();
    void SetImgLoading(std::shared_ptr<platform::UIImageView> value);
    std::shared_ptr<platform::UIButton> BtnMark6();
    void SetBtnMark6(std::shared_ptr<platform::UIButton> value);
    std::shared_ptr<platform::UIButton> BtnMark7();
    void SetBtnMark7(std::shared_ptr<platform::UIButton> value);
    std::shared_ptr<platform::UIButton> BtnMarkQ();
    void SetBtnMarkQ(std::shared_ptr<platform::UIButton> value);
    std::shared_ptr<platform::UIButton> BtnDesc();
    void SetBtnDesc(std::shared_ptr<platform::UIButton> value);
    std::shared_ptr<platform::UIButton> BtnNoSound();
    void SetBtnNoSound(std::shared_ptr<platform::UIButton> value);
    std::shared_ptr<platform::UIButton> BtnBrindlex();
    void SetBtnBrindlex(std::shared_ptr<platform::UIButton> value);

    const std::shared_ptr<Limelight::Scene>& SceneMark6() const { return sceneMark6; }
    const std::shared_ptr<Limelight::Scene>& SceneMarkQ() const { return sceneMarkQ; }
    const std::shared_ptr<Limelight::Scene>& SceneMark7() const { return sceneMark7; }
    const std::string& CurrentMode() const { return currentMode; }

private:
    // Launch steps that belong to the interface shell (the link buttons; the page, help, variant and
    // no-sound buttons; the volume watcher). Each runs at its place in FinishedLaunching.
    void ConnectLinkButtons();
    void ConnectShellButtons();
    void StartVolumeWatcher();

    template <typename T> std::shared_ptr<T> ReadOutlet(const char* name, std::shared_ptr<T>& field);
    template <typename T>
    void WriteOutlet(const char* name, std::shared_ptr<T>& field, std::shared_ptr<T> value);

    std::shared_ptr<Limelight::Scene> sceneMark6;
    std::shared_ptr<Limelight::Scene> sceneMarkQ;
    std::shared_ptr<Limelight::Scene> sceneMark7;
    std::string currentMode;

    std::shared_ptr<platform::UIWindow> window;
    std::shared_ptr<ShakeController> viewController;
    std::shared_ptr<platform::UIButton> btnSupport;
    std::shared_ptr<platform::UIButton> btnInfoDirector;
    std::shared_ptr<platform::UIViewController> descView;
    std::shared_ptr<ShakeController> directorView;
    std::shared_ptr<platform::UIImageView> imgLoading;
    std::shared_ptr<platform::UIButton> btnMark6;
    std::shared_ptr<platform::UIButton> btnMark7;
    std::shared_ptr<platform::UIButton> btnMarkQ;
    std::shared_ptr<platform::UIButton> btnDesc;
    std::shared_ptr<platform::UIButton> btnNoSound;
    std::shared_ptr<platform::UIButton> btnBrindlex;
};

} // namespace kelvane
