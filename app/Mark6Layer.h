// The sliding gadget: a fixed body with a knob that, dragged upwards, pushes a slide out of the body's top
// 1.42 times as far, carrying the glow at the slide's tip with it. Everything else under the finger is the
// shared variant behaviour.
#pragma once

#include "app/VariantLayer.h"
#include "engine/Sprite.h"

#include <cstdint>
#include <memory>

namespace kelvane {

class Mark6Layer : public VariantLayer {
public:
    // Images in the texture folder.
    static constexpr const char* SlideImage = "m6-slide.png";
    static constexpr const char* BodyImage = "m6-body.png";
    static constexpr const char* KnobImage = "m6-knob.png";

    // A touch beginning within this half-width of the knob's centre drags it.
    static constexpr int KnobRadius = 30;
    // How far the slide moves for each point the knob moves.
    static constexpr float SlideFactor = 1.42f;
    // From the slide's centre up to the glow under its cap.
    static constexpr float GlowAboveSlide = 74;

    Mark6Layer();

    bool Dragging() const { return controlFlag; }
    const std::shared_ptr<Limelight::Sprite>& Knob() const { return knob; }
    const std::shared_ptr<Limelight::Sprite>& Slide() const { return slide; }
    const std::shared_ptr<Limelight::Sprite>& Body() const { return body; }

protected:
    void AddPieces() override;
    platform::CGPoint EmitterPosition() const override;
    bool TryControl(platform::CGPoint p) override;
    void ControlMoved(platform::CGPoint p) override;
    Limelight::Base::ColorF SoundingStartColor(float f) const override;
    Limelight::Base::ColorF SoundingStartColorVar(float f) const override;

private:
    // The knob's centre jumps to the finger's height within its track; the slide and the glow follow.
    void DragKnob(platform::CGPoint p);

    std::shared_ptr<Limelight::Sprite> knob;
    std::shared_ptr<Limelight::Sprite> slide;
    std::shared_ptr<Limelight::Sprite> body;
    std::int32_t knobTop = 205;
    std::int32_t knobBottom = 145;
    float slideY = 226;
    float slideTop = 311;
};

} // namespace kelvane
