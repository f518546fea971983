// The application's delegate: the launch sequence that builds the shell around the engine's view and
// runs the first gadget, the outlets into the interface file, the start-up thread that reveals the
// interface once a gadget has entered, and the process-wide ready flag that the gadgets set.
#pragma once

#include "platform/uikit/UIApplicationDelegate.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class UIApplication;
class UIButton;
class UIControl;
class UIImageView;
class UIViewController;
class UIWindow;
} // namespace platform

namespace Limelight {
class Scene;
}

namespace kelvane {

class ShakeController;
class VariantLayer;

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

    // The shell's fixed texts. The general help text is followed directly by the variant's text.
    static constexpr const char* SupportLink = "https://kelvane.example.com/support";
    static constexpr const char* MakerLink = "https://kelvane.example/";
    static constexpr const char* GeneralHelp =
        "Hold a finger down for the tone; higher up, a higher pitch.\n";
    static constexpr const char* Mark7Help =
        "Mark 7: tap the round button on the grip or shake the phone to open or shut the tip.";
    static constexpr const char* MarkQHelp =
        "Mark Q: tap the lens to switch the red beam on or off; the side switch slides, too.";
    static constexpr const char* Mark6Help = "Mark 6: drag the knob up to push the rod.";
    static constexpr const char* AlertTitle = "Gadget info";
    static constexpr const char* AlertButton = "OK";
    static constexpr const char* NoSoundText =
        "The output volume is set to zero, so the tone cannot be heard. Turn the volume up.";
    // The description page's cover: the plain white square, stretched over the screen and tinted black.
    static constexpr const char* PlainImage = "square.png";
    static constexpr int CoverZ = 50;
    static constexpr double FlipDuration = 0.75;
    // How often the volume watcher reads the output volume once the toy is ready.
    static constexpr double VolumePollInterval = 1.0;

    AppDelegate();

    void OnActivated(platform::UIApplication& application) override;
    void FinishedLaunching(platform::UIApplication& application) override;

    // Body of the start-up thread: every 100 ms (the first test after the first sleep) until `ready`,
    // then ShowMainUi on the main thread, waited for.
    void WaitReadyThenShowUi();
    // Main thread: the root view into the window, the overlay buttons to the front, the no-sound
    // button hidden and the loading image gone.
    void ShowMainUi();

    // The shell's button handlers (main thread). The links and the no-sound alert use no state of the
    // delegate.
    static void OnSupportTouched(platform::UIControl& sender);
    static void OnMakerButtonTouched(platform::UIControl& sender);
    // Flips to the description page, covers the running scene in black and pauses the director.
    void ShowDescriptionView(platform::UIControl& sender);
    // An alert with the general help text and the text of the variant shown.
    void ShowModeHelp(platform::UIControl& sender);
    // Each resumes the director, builds a fresh layer and scene of its variant, has the director replace
    // the running scene by it and flips back to the device.
    void SelectMark6(platform::UIControl& sender);
    void SelectMark7(platform::UIControl& sender);
    void SelectMarkQ(platform::UIControl& sender);
    static void ShowNoSoundAlert(platform::UIControl& sender);
    // Flips from the description page back to the engine's view.
    void ShowDeviceView();
    // Body of the volume watcher thread: waits for `ready` as the start-up thread does, then once a
    // second reads the hardware output volume and has the main thread show the no-sound button at 0 or
    // less and hide it otherwise (not a number counts as audible), only when its state must change.
    void WatchOutputVolume();
    void ShowNoSoundButton();
    void HideNoSoundButton();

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
    // The worker threads' wait for `ready`: sleeps ReadyPollInterval, then tests it, until it is set
    // (true) or a sleep is cut short by the platform's shut-down (false).
    static bool WaitUntilReady();
    // The variant buttons' common step: resumes the director, sets the mode, builds the layer with
    // `makeLayer` and a scene around it in `scene`, has the director replace the running scene by it
    // and flips back to the device.
    void SelectVariant(const char* mode, std::shared_ptr<Limelight::Scene>& scene,
                       const std::function<std::shared_ptr<VariantLayer>()>& makeLayer);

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
