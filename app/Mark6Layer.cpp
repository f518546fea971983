// The Mark6 gadget: its three sprites and the knob drag that moves the slide and the glow.
#include "app/Mark6Layer.h"

#include "app/SizedSprite.h"
#include "engine/Director.h"

namespace kelvane {

using Limelight::Base::ColorF;

namespace {

// The same colour is used on entry and on end: blue with zero alpha. Emitter z 10 places the glow
// between the slide at 5 and the body at 15.
VariantLayer::Values Mark6Values() {
    VariantLayer::Values values;
    values.restColorOnEnter = ColorF(0, 0, 1, 0);
    values.restColorOnEnd = ColorF(0, 0, 1, 0);
    values.cancelResetsGlow = false;
    values.emitterZ = 10;
    values.disposeSoundFirst = false;
    return values;
}

// A sprite from `image`, drawn w x h at `position`, added to `layer` at z.
std::shared_ptr<Limelight::Sprite> AddPiece(Limelight::Base::Node& layer, const char* image, float w, float h,
                                            platform::CGPoint position, std::int32_t z) {
    auto sprite = std::make_shared<Limelight::Sprite>(image);
    SizeSprite(*sprite, w, h);
    sprite->SetPosition(position);
    layer.AddChild(sprite, z);
    return sprite;
}

} // namespace

Mark6Layer::Mark6Layer()
    : VariantLayer(Mark6Values()) {}

void Mark6Layer::AddPieces() {
    const float middle = Limelight::Director::Shared().WinSize().width / 2;
    // The slide starts at slideY and the knob at knobBottom, all three centred on the window's
    // width.
    slide = AddPiece(*this, SlideImage, 51, 158, {middle, slideY}, 5);
    body = AddPiece(*this, BodyImage, 51, 241, {middle, 120}, 15);
    knob = AddPiece(*this, KnobImage, 25, 25, {middle, float(knobBottom)}, 20);
}

platform::CGPoint Mark6Layer::EmitterPosition() const {
    // The sum is done in double and then narrowed. The glow always sits GlowAboveSlide above the
    // slide's current centre.
    return {slide->Position().x, float(double(slide->Position().y) + GlowAboveSlide)};
}

// A touch starts a drag only when IsNear puts it within KnobRadius of the knob's centre. It then
// moves the pieces at once, with no wait for the first move.
bool Mark6Layer::TryControl(platform::CGPoint p) {
    if (!IsNear(p.x, p.y, knob->Position().x, knob->Position().y, KnobRadius)) {
        return false;
    }
    DragKnob(p);
    return true;
}

void Mark6Layer::ControlMoved(platform::CGPoint p) {
    DragKnob(p);
}

// The knob's y is clamped to knobTop, then to knobBottom. The slide is at slideTop when the knob
// is at the top, and drops SlideFactor points for each point the knob sits below the top. The
// emitter is set last because EmitterPosition reads the slide's new position.
void Mark6Layer::DragKnob(platform::CGPoint p) {
    const float top = float(knobTop);
    const float bottom = float(knobBottom);
    float y = p.y;
    if (y > top) {
        y = top;
    }
    if (y < bottom) {
        y = bottom;
    }
    knob->SetPosition(knob->Position().x, y);
    slide->SetPosition(slide->Position().x,
                       float(double(slideTop) - (double(top) - double(y)) * double(SlideFactor)));
    emitter->SetPosition(EmitterPosition());
}

// Blue and alpha both take the same Less(f, 0.2f) value, while red and green stay 0.
ColorF Mark6Layer::SoundingStartColor(float f) const {
    const float level = Less(f, 0.2f);
    return ColorF(0, 0, level, level);
}

// Red, green and alpha share Less(f, 0.7f), and blue takes f unchanged.
ColorF Mark6Layer::SoundingStartColorVar(float f) const {
    const float spread = Less(f, 0.7f);
    return ColorF(spread, spread, f, spread);
}

} // namespace kelvane
