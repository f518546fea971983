// The switch-and-beam gadget: a body with a two-position switch, three small green lamps of which the top
// one blinks at random on a thread of its own, and a red beam that a tap shows or hides; while the beam is
// shown the glow at the tip is red instead of blue. Everything else is the shared variant behaviour.
#pragma once

#include "app/VariantLayer.h"
#include "engine/Sprite.h"

#include <cstdint>
#include <memory>

namespace platform {
class Thread;
}

namespace kelvane {

class MarkQLayer : public VariantLayer {
public:
    // Images in the texture folder. The plain image is an opaque white square that the sprites tint.
    static constexpr const char* BodyImage = "mq-body.png";
    static constexpr const char* SwitchImage = "mq-switch.png";
    static constexpr const char* BeamGlowImage = "mq-beam.png";
    static constexpr const char* PlainImage = "square.png";

    static constexpr float SwitchDuration = 0.25f;
    // The switch's touch area is this tall above and below its centre and half as wide to each side.
    static constexpr int SwitchReach = 50;
    static constexpr int BeamRadius = 25;
    // Upper bounds (exclusive) of the lamp's dark and lit times.
    static constexpr int MaxDarkMilliseconds = 2000;
    static constexpr int MaxLitMilliseconds = 1000;

    MarkQLayer();
    // Stops a blink thread that is somehow still running and waits for it, so that it never reads a
    // layer that is gone. After an exit the thread has already ended.
    ~MarkQLayer() override;

    // True inside the open rectangle w wide (w / 2 in whole numbers to each side) and 2w high around
    // (cx, cy).
    static bool IsInSwitchArea(float x, float y, float cx, float cy, std::int32_t w);

    bool Busy() const { return controlFlag; }
    // 1: beam hidden, blue glow; 2: beam shown, red glow.
    std::int32_t ColourMode() const { return colourMode; }
    // Null before entering.
    const platform::Thread* BlinkThread() const { return blinkThread.get(); }
    const std::shared_ptr<Limelight::Sprite>& SwitchHandle() const { return switchHandle; }
    const std::shared_ptr<Limelight::Sprite>& Body() const { return body; }
    const std::shared_ptr<Limelight::Sprite>& LowerLamp() const { return lowerLamp; }
    const std::shared_ptr<Limelight::Sprite>& MiddleLamp() const { return middleLamp; }
    const std::shared_ptr<Limelight::Sprite>& BlinkLamp() const { return blinkLamp; }
    const std::shared_ptr<Limelight::Sprite>& Beam() const { return beam; }
    const std::shared_ptr<Limelight::Sprite>& BeamGlow() const { return beamGlow; }

protected:
    void AddPieces() override;
    platform::CGPoint EmitterPosition() const override;
    void AfterEnter() override;
    void BeforeExit() override;
    bool TryControl(platform::CGPoint p) override;
    Limelight::Base::ColorF SoundingStartColor(float f) const override;
    Limelight::Base::ColorF SoundingStartColorVar(float f) const override;

private:
    // Runs on the blink thread. It holds the lamp itself; the layer's running flag it reads stays valid
    // because the destructor waits for the thread.
    void BlinkLoop(std::shared_ptr<Limelight::Sprite> lamp);
    void MoveSwitch();
    void ToggleBeam();

    std::shared_ptr<Limelight::Sprite> switchHandle;
    std::shared_ptr<Limelight::Sprite> body;
    std::shared_ptr<Limelight::Sprite> lowerLamp;
    std::shared_ptr<Limelight::Sprite> middleLamp;
    std::shared_ptr<Limelight::Sprite> blinkLamp;
    std::shared_ptr<Limelight::Sprite> beam;
    std::shared_ptr<Limelight::Sprite> beamGlow;
    std::unique_ptr<platform::Thread> blinkThread;
    std::int32_t colourMode = 1;
    std::int32_t switchUpY = 232;
    std::int32_t switchDownY = 180;
};

} // namespace kelvane
