// What every gadget variant does under the finger: a looping tone whose pitch follows the finger's height
// and a glow at the gadget's tip coloured by the same pitch, the entry and exit sequences around them and
// the touch registration. A variant layer derives from this class, gives it its values and fills the hooks.
#pragma once

#include "engine/ColorLayer.h"
#include "engine/GlowParticleSystem.h"
#include "engine/base/ColorF.h"
#include "platform/coregraphics/CGGeometry.h"

#include <cstdint>
#include <memory>

namespace kelvane {

class OpenALSound;

// How a variant uses it:
//  - Pass a Values to the constructor: the rest colours, whether a cancelled touch resets the glow, the
//    emitter's z order and the order of the first two exit steps.
//  - Entering runs, in this order: Node::OnEnter; AddPieces() (create and add the variant's sprites);
//    the emitter (a new GlowParticleSystem at Values::emitterZ, scale 4, the glow image, the entering
//    rest colour, zero variance and end colours, Position = EmitterPosition()); IsTouchEnabled on; the
//    sound (looping); AppDelegate::ready; AfterEnter(). A failure stops the sequence where it happens.
//  - Leaving runs BeforeExit(), then leaves the touch dispatcher and disposes the sound (in the order
//    Values::disposeSoundFirst picks), then Node::OnExit and IsTouchEnabled off.
//  - Touch began: the GL point p; if TryControl(p) returns true (the variant tested its control and
//    worked it) the control flag is set and nothing else changes. Otherwise the pitch is computed, the
//    source re-pitched and played, SoundStarted() runs, then the start colour, its variance
//    (SoundingStartColor(f), SoundingStartColorVar(f)) and Life = f - 0.4 are set.
//  - Touch moved: while the control flag is set, ControlMoved(p) only. Otherwise pitch, re-pitch,
//    colours and life, then SoundMoved().
//  - Touch ended: rest colour for an ended touch, zero variance, sound stopped, TouchFinished(), control
//    flag cleared. A cancelled touch does the same when Values::cancelResetsGlow is set, except that the
//    sound stops last; otherwise it clears the control flag and stops the sound, leaving the glow.
class VariantLayer : public Limelight::ColorLayer {
public:
    struct Values {
        Limelight::Base::ColorF restColorOnEnter;
        Limelight::Base::ColorF restColorOnEnd;
        bool cancelResetsGlow = false;
        std::int32_t emitterZ = 0;
        // True: dispose the sound before leaving the touch dispatcher.
        bool disposeSoundFirst = false;
    };

    // The bundle's sound file, opened relative to the working directory.
    static constexpr const char* SoundFileName = "Tone.caf";

    // The pitch for a GL y on a display `height` high: 1.0 below three quarters of the height, rising
    // linearly to 1.5 at the top; each step rounded to float as the field stores it.
    static float PitchFor(float y, float height);
    // True inside the open square of half-width r around (cx, cy); a point on its edge is not near.
    static bool IsNear(float x, float y, float cx, float cy, int r);
    // f - c formed in double and rounded to float.
    static float Less(float f, float c);

    void OnExit() override;
    void OnEnter() override;
    bool TouchBegan(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    void TouchMoved(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    void TouchEnded(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    void TouchCancelled(const std::shared_ptr<platform::UITouch>& touch, platform::UIEvent* event) override;
    // Registers with the shared dispatcher at priority 0, swallowing.
    void RegisterWithTouchDispatcher() override;

    // Null before entering.
    const std::shared_ptr<Limelight::GlowParticleSystem>& Emitter() const { return emitter; }
    // Null before entering and when it could not be built; kept (disposed) after leaving.
    const std::shared_ptr<OpenALSound>& Sound() const { return sound; }
    float Pitch() const { return pitch; }
    bool ControlFlag() const { return controlFlag; }

protected:
    explicit VariantLayer(const Values& values);

    virtual void AddPieces() = 0;
    virtual platform::CGPoint EmitterPosition() const = 0;
    virtual void AfterEnter() {}
    virtual void BeforeExit() {}
    // Tests the variant's control at the GL point p of a beginning touch and, when hit, works it and
    // returns true.
    virtual bool TryControl(platform::CGPoint p) = 0;
    virtual void ControlMoved(platform::CGPoint) {}
    virtual Limelight::Base::ColorF SoundingStartColor(float f) const = 0;
    virtual Limelight::Base::ColorF SoundingStartColorVar(float f) const = 0;
    virtual void SoundStarted() {}
    virtual void SoundMoved() {}
    virtual void TouchFinished() {}

    // The touch's point in GL coordinates, through the shared director.
    static platform::CGPoint GLPoint(const platform::UITouch& touch);

    std::shared_ptr<Limelight::GlowParticleSystem> emitter;
    std::shared_ptr<OpenALSound> sound;
    bool controlFlag = false;
    float pitch = 1.0f;

private:
    void UpdatePitch(platform::CGPoint p);
    void RepitchSound();
    void SetSoundingGlow();
    void ResetGlow();
    void StopSound();

    Values values;
};

} // namespace kelvane
