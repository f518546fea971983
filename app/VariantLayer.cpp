// The shared touch behaviour of the gadget variants: pitch rule, tone and glow per touch phase, and the
// entry and exit sequences. The variants plug their pieces and controls in through the hooks.
#include "app/VariantLayer.h"

#include "app/AppDelegate.h"
#include "app/OpenALSound.h"
#include "engine/Director.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "platform/uikit/UITouch.h"

namespace kelvane {

using Limelight::Base::ColorF;

VariantLayer::VariantLayer(const Values& values)
    : values(values) {}

// Worked on a 480-high display: three quarters is 360, so y = 420 gives 60, then 60 / 120 = 0.5,
// halved to 0.25, plus 1 is 1.25; y = 480 gives 1.5 and any y under 360 gives 1.0.
float VariantLayer::PitchFor(float y, float height) {
    const double h = height;
    if (double(y) < 0.75 * h) {
        return 1.0f;
    }
    float p = float(double(y) - 0.75 * h);
    p = float(double(p) / (h - 0.75 * h));
    p = float(double(p) / 2);
    p = float(double(p) + 1);
    return p;
}

// The int radius passes through float before widening to double; with cx = 100 and r = 10, x must
// lie strictly between 90 and 110.
bool VariantLayer::IsNear(float x, float y, float cx, float cy, int r) {
    const double radius = float(r);
    return double(cx) - radius < double(x) && double(x) < double(cx) + radius &&
           double(cy) - radius < double(y) && double(y) < double(cy) + radius;
}

float VariantLayer::Less(float f, float c) {
    return float(double(f) - double(c));
}

platform::CGPoint VariantLayer::GLPoint(const platform::UITouch& touch) {
    const platform::CGPoint location = touch.LocationInView(touch.View().get());
    return Limelight::Director::Shared().ConvertToGL(location);
}

void VariantLayer::OnEnter() {
    Node::OnEnter();
    AddPieces();

    emitter = std::make_shared<Limelight::GlowParticleSystem>();
    AddChild(emitter, values.emitterZ);
    emitter->SetScale(4);
    emitter->SetTexture(Limelight::TextureCache::Shared().AddImage(Limelight::GlowParticleSystem::ImageName));
    emitter->SetStartColor(values.restColorOnEnter);
    emitter->SetStartColorVar(ColorF(0, 0, 0, 0));
    emitter->SetEndColor(ColorF(0, 0, 0, 0));
    emitter->SetEndColorVar(ColorF(0, 0, 0, 0));
    emitter->SetPosition(EmitterPosition());

    // Touch is on before the sound exists, and the sound stays null if its constructor throws, so
    // every touch path below checks it before use.
    SetIsTouchEnabled(true);

    sound = std::make_shared<OpenALSound>(SoundFileName);
    sound->SetLooping(true);

    // ready is set only once the sound has been built; a throw from OpenALSound leaves it unset
    // and skips AfterEnter.
    AppDelegate::ready.store(true);
    AfterEnter();
}

// BeforeExit runs while the emitter and sound still live; the sound is disposed but kept, so
// Sound() still returns it afterwards.
void VariantLayer::OnExit() {
    BeforeExit();
    if (values.disposeSoundFirst) {
        if (sound) {
            sound->Dispose();
        }
        Limelight::TouchDispatcher::Shared().RemoveHandler(this);
    } else {
        Limelight::TouchDispatcher::Shared().RemoveHandler(this);
        if (sound) {
            sound->Dispose();
        }
    }
    Node::OnExit();
    SetIsTouchEnabled(false);
}

void VariantLayer::RegisterWithTouchDispatcher() {
    Limelight::TouchDispatcher::Shared().AddTargetedHandler(SharedAs<VariantLayer>(), 0, true);
}

void VariantLayer::UpdatePitch(platform::CGPoint p) {
    pitch = PitchFor(p.y, Limelight::Director::Shared().DisplaySize().height);
}

void VariantLayer::RepitchSound() {
    if (sound) {
        sound->SetPitch(pitch);
    }
}

// Life follows the pitch: a pitch of 1.0 gives a life of 0.6 and 1.5 gives 1.1, so particles live
// longer on higher tones.
void VariantLayer::SetSoundingGlow() {
    if (!emitter) {
        return;
    }
    emitter->SetStartColor(SoundingStartColor(pitch));
    emitter->SetStartColorVar(SoundingStartColorVar(pitch));
    emitter->SetLife(Less(pitch, 0.4f));
}

// Only the colour and its variance go back; the life stays at the value the last sounding touch
// set.
void VariantLayer::ResetGlow() {
    if (!emitter) {
        return;
    }
    emitter->SetStartColor(values.restColorOnEnd);
    emitter->SetStartColorVar(ColorF(0, 0, 0, 0));
}

void VariantLayer::StopSound() {
    if (sound) {
        sound->Stop();
    }
}

// A hit on the control leaves pitch, sound and glow alone, and the flag routes this touch's moves
// to ControlMoved; every touch is claimed, so none passes on.
bool VariantLayer::TouchBegan(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent*) {
    const platform::CGPoint p = GLPoint(*touch);
    if (TryControl(p)) {
        controlFlag = true;
        return true;
    }
    UpdatePitch(p);
    RepitchSound();
    if (sound) {
        sound->Play();
    }
    SoundStarted();
    SetSoundingGlow();
    return true;
}

void VariantLayer::TouchMoved(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent*) {
    const platform::CGPoint p = GLPoint(*touch);
    if (controlFlag) {
        ControlMoved(p);
        return;
    }
    UpdatePitch(p);
    RepitchSound();
    SetSoundingGlow();
    SoundMoved();
}

// The flag is cleared after TouchFinished, so the hook still sees it set when the touch worked the
// control.
void VariantLayer::TouchEnded(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) {
    ResetGlow();
    StopSound();
    TouchFinished();
    controlFlag = false;
}

void VariantLayer::TouchCancelled(const std::shared_ptr<platform::UITouch>&, platform::UIEvent*) {
    if (values.cancelResetsGlow) {
        ResetGlow();
        TouchFinished();
    }
    controlFlag = false;
    StopSound();
}

} // namespace kelvane
