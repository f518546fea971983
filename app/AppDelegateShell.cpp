// The interface shell around the engine's view: the description page and the way back through the
// variant buttons, the help and no-sound alerts, the two links, and the volume watcher that shows the
// no-sound button while the output is muted.
#include "app/AppDelegate.h"

#include "app/Mark6Layer.h"
#include "app/Mark7Layer.h"
#include "app/MarkQLayer.h"
#include "app/ShakeController.h"
#include "app/SizedSprite.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/audiotoolbox/AudioSession.h"
#include "platform/foundation/NSURL.h"
#include "platform/system/Thread.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <cmath>
#include <functional>

namespace kelvane {

namespace {

using Handler = void (AppDelegate::*)(platform::UIControl&);

// The buttons live as long as the delegate; a weak reference keeps them from holding it in a cycle.
void Connect(platform::UIControl::ControlEvent& event, AppDelegate& delegate, Handler handler) {
    std::weak_ptr<AppDelegate> weak = delegate.SharedAs<AppDelegate>();
    event.Subscribe([weak, handler](platform::UIControl& sender) {
        if (auto self = weak.lock()) {
            ((*self).*handler)(sender);
        }
    });
}

void OpenLink(const char* link) {
    // Whether the system could open it is not looked at.
    platform::UIApplication::SharedApplication()->OpenURL(std::make_shared<platform::NSURL>(link));
}

void ShowAlert(const std::string& message) {
    std::make_shared<platform::UIAlertView>(AppDelegate::AlertTitle, message, AppDelegate::AlertButton)
        ->Show();
}

// Replaces `from`'s view by `to`'s inside `root` as one flip of the root view.
void Flip(platform::UIViewAnimationTransition transition, const std::shared_ptr<platform::UIView>& root,
          platform::UIViewController& from, platform::UIViewController& to) {
    platform::UIView::BeginAnimations();
    platform::UIView::SetAnimationDuration(AppDelegate::FlipDuration);
    platform::UIView::SetAnimationTransition(transition, root.get(), true);
    from.View()->RemoveFromSuperview();
    root->AddSubview(to.View());
    platform::UIView::CommitAnimations();
}

} // namespace

void AppDelegate::ConnectLinkButtons() {
    BtnSupport()->TouchUpInside().Subscribe(&AppDelegate::OnSupportTouched);
    BtnBrindlex()->TouchUpInside().Subscribe(&AppDelegate::OnMakerButtonTouched);
}

void AppDelegate::ConnectShellButtons() {
    Connect(BtnInfoDirector()->TouchDown(), *this, &AppDelegate::ShowDescriptionView);
    Connect(BtnDesc()->TouchDown(), *this, &AppDelegate::ShowModeHelp);
    Connect(BtnMark6()->TouchUpInside(), *this, &AppDelegate::SelectMark6);
    Connect(BtnMark7()->TouchUpInside(), *this, &AppDelegate::SelectMark7);
    Connect(BtnMarkQ()->TouchUpInside(), *this, &AppDelegate::SelectMarkQ);
    BtnNoSound()->TouchUpInside().Subscribe(&AppDelegate::ShowNoSoundAlert);
}

void AppDelegate::StartVolumeWatcher() {
    // Like the start-up thread, it runs on after its handle goes, until the platform shuts down.
    platform::Thread watcher([self = SharedAs<AppDelegate>()] { self->WatchOutputVolume(); },
                             "the volume watcher");
    watcher.Start();
}

void AppDelegate::OnSupportTouched(platform::UIControl&) {
    OpenLink(SupportLink);
}

void AppDelegate::OnMakerButtonTouched(platform::UIControl&) {
    OpenLink(MakerLink);
}

void AppDelegate::ShowDescriptionView(platform::UIControl&) {
    Flip(platform::UIViewAnimationTransition::FlipFromRight, ViewController()->View(), *DirectorView(),
         *DescView());

    auto cover = std::make_shared<Limelight::Sprite>(PlainImage);
    SizeSprite(*cover, 320, 480);
    cover->SetColor(Limelight::Base::Color(0, 0, 0, 255));
    cover->SetPosition(160, 240);
    Limelight::Director& director = Limelight::Director::Shared();
    director.RunningScene()->AddChild(cover, CoverZ);
    director.Pause();
}

void AppDelegate::ShowModeHelp(platform::UIControl&) {
    std::string message = GeneralHelp;
    if (currentMode == Mark7Mode) {
        message += Mark7Help;
    } else if (currentMode == MarkQMode) {
        message += MarkQHelp;
    } else if (currentMode == Mark6Mode) {
        message += Mark6Help;
    }
    ShowAlert(message);
}

void AppDelegate::SelectVariant(const char* mode, std::shared_ptr<Limelight::Scene>& scene,
                                const std::function<std::shared_ptr<VariantLayer>()>& makeLayer) {
    Limelight::Director& director = Limelight::Director::Shared();
    director.Resume();
    currentMode = mode;
    scene = Limelight::Scene::Create(makeLayer());
    director.ReplaceScene(scene);
    ShowDeviceView();
}

void AppDelegate::SelectMark6(platform::UIControl&) {
    SelectVariant(Mark6Mode, sceneMark6, [] { return std::make_shared<Mark6Layer>(); });
}

void AppDelegate::SelectMark7(platform::UIControl&) {
    SelectVariant(Mark7Mode, sceneMark7, [this] {
        // The shake controller toggles the newest Mark7 layer, the one shown.
        ViewController()->mark7Layer = std::make_shared<Mark7Layer>();
        return ViewController()->mark7Layer;
    });
}

void AppDelegate::SelectMarkQ(platform::UIControl&) {
    SelectVariant(MarkQMode, sceneMarkQ, [] { return std::make_shared<MarkQLayer>(); });
}

void AppDelegate::ShowNoSoundAlert(platform::UIControl&) {
    ShowAlert(NoSoundText);
}

void AppDelegate::ShowDeviceView() {
    Flip(platform::UIViewAnimationTransition::FlipFromLeft, ViewController()->View(), *DescView(),
         *DirectorView());
}

void AppDelegate::WatchOutputVolume() {
    if (!WaitUntilReady()) {
        return;
    }

    for (;;) {
        float volume = 0;
        platform::UInt32 size = sizeof volume;
        const platform::OSStatus status = platform::AudioSessionGetProperty(
            platform::kAudioSessionProperty_CurrentHardwareOutputVolume, &size, &volume);
        // A reading that failed says nothing about the volume: the button stays as it is.
        if (status == platform::kAudioSessionNoError && size == sizeof volume) {
            // The button is read and changed on the main thread only.
            PerformOnMainThread(
                [this, volume] {
                    const bool audible = volume > 0 || std::isnan(volume);
                    const bool shown = !BtnNoSound()->IsHidden();
                    if (audible && shown) {
                        HideNoSoundButton();
                    } else if (!audible && !shown) {
                        ShowNoSoundButton();
                    }
                },
                true);
        }
        if (!platform::Thread::Sleep(VolumePollInterval)) {
            return;
        }
    }
}

void AppDelegate::ShowNoSoundButton() {
    BtnNoSound()->SetHidden(false);
}

void AppDelegate::HideNoSoundButton() {
    BtnNoSound()->SetHidden(true);
}

} // namespace kelvane
