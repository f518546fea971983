// The MarkQ gadget: its sprites, the switch and the beam under the finger, the red or blue glow, and the
// blink thread of its top lamp, which the exit stops before anything else.
#include "app/MarkQLayer.h"

#include "app/SizedSprite.h"
#include "engine/Director.h"
#include "engine/MoveTo.h"
#include "platform/system/Random.h"
#include "platform/system/Thread.h"

namespace kelvane {

using Limelight::Base::Color;
using Limelight::Base::ColorF;

namespace {

VariantLayer::Values MarkQValues() {
    VariantLayer::Values values;
    values.restColorOnEnter = ColorF(0, 0, 1, 0);
    values.restColorOnEnd = ColorF(0, 1, 0, 0);
    values.cancelResetsGlow = false;
    values.emitterZ = 10;
    values.disposeSoundFirst = true;
    return values;
}

constexpr Color Red(255, 0, 0, 200);
constexpr Color Green(0, 255, 0, 255);

struct Piece {
    const char* image;
    // Drawn size; 0 keeps the image's own size.
    float w = 0, h = 0;
    float rotation = 0;
    Color color = Color::White();
    platform::CGPoint position;
    std::int32_t z = 0;
};

// Settings in this order: scales, rotation, colour, position; then the sprite is added.
std::shared_ptr<Limelight::Sprite> AddPiece(Limelight::Base::Node& layer, const Piece& piece) {
    auto sprite = std::make_shared<Limelight::Sprite>(piece.image);
    if (piece.w > 0) {
        SizeSprite(*sprite, piece.w, piece.h);
    }
    sprite->SetRotation(piece.rotation);
    sprite->SetColor(piece.color);
    sprite->SetPosition(piece.position);
    layer.AddChild(sprite, piece.z);
    return sprite;
}

} // namespace

MarkQLayer::MarkQLayer()
    : VariantLayer(MarkQValues()) {}

MarkQLayer::~MarkQLayer() {
    if (blinkThread) {
        blinkThread->RequestStop();
        blinkThread->Join();
    }
}

bool MarkQLayer::IsInSwitchArea(float x, float y, float cx, float cy, std::int32_t w) {
    const double half = float(w / 2);
    const double high = float(w);
    return double(cx) - half < double(x) && double(x) < double(cx) + half && double(cy) - high < double(y) &&
           double(y) < double(cy) + high;
}

void MarkQLayer::AddPieces() {
    // Made now, started last: a failure on the way leaves it unstarted and the top lamp lit.
    blinkThread =
        std::make_unique<platform::Thread>([this] { BlinkLoop(blinkLamp); }, "the lamp's blink thread");

    const float bodyX = Limelight::Director::Shared().WinSize().width / 2 + 18;
    body = AddPiece(*this, {.image = BodyImage, .position = {bodyX, 203}, .z = 5});
    const platform::CGPoint at = body->Position();
    switchHandle =
        AddPiece(*this, {.image = SwitchImage, .position = {at.x - 45, float(switchUpY)}, .z = 10});
    beam = AddPiece(*this, {.image = PlainImage,
                            .w = 9,
                            .h = 4,
                            .rotation = 42,
                            .color = Red,
                            .position = {at.x + 14, at.y + 89},
                            .z = 11});
    beamGlow = AddPiece(
        *this,
        {.image = BeamGlowImage, .w = 30, .h = 30, .color = Red, .position = beam->Position(), .z = 6});
    beam->SetVisible(false);
    beamGlow->SetVisible(false);
    const float lampX = switchHandle->Position().x;
    const float up = float(switchUpY);
    lowerLamp = AddPiece(
        *this, {.image = PlainImage, .w = 4, .h = 3, .color = Green, .position = {lampX, up - 2}, .z = 6});
    middleLamp = AddPiece(
        *this, {.image = PlainImage, .w = 4, .h = 3, .color = Green, .position = {lampX, up + 5}, .z = 7});
    blinkLamp = AddPiece(
        *this, {.image = PlainImage, .w = 4, .h = 3, .color = Green, .position = {lampX, up + 12}, .z = 8});
}

platform::CGPoint MarkQLayer::EmitterPosition() const {
    return {body->Position().x - 25, body->Position().y + 205};
}

void MarkQLayer::AfterEnter() {
    blinkThread->Start();
}

void MarkQLayer::BeforeExit() {
    // The thread's sleep wakes at once; the exit does not wait for it to end.
    if (blinkThread && blinkThread->IsAlive()) {
        blinkThread->RequestStop();
    }
}

void MarkQLayer::BlinkLoop(std::shared_ptr<Limelight::Sprite> lamp) {
    // A stop request makes the current and every later sleep return false at once. Each wait draws from
    // a new generator, seeded from the clock's millisecond at the wait's start.
    do {
        lamp->SetVisible(false);
        if (!platform::Thread::SleepMilliseconds(platform::Random().Next(MaxDarkMilliseconds))) {
            return;
        }
        lamp->SetVisible(true);
        if (!platform::Thread::SleepMilliseconds(platform::Random().Next(MaxLitMilliseconds))) {
            return;
        }
    } while (IsRunning() && !platform::Thread::CurrentStopRequested());
}

bool MarkQLayer::TryControl(platform::CGPoint p) {
    const platform::CGPoint handle = switchHandle->Position();
    if (IsInSwitchArea(p.x, p.y, handle.x, handle.y, SwitchReach)) {
        MoveSwitch();
        return true;
    }
    const platform::CGPoint at = beam->Position();
    if (IsNear(p.x, p.y, at.x, at.y, BeamRadius)) {
        ToggleBeam();
        return true;
    }
    return false;
}

void MarkQLayer::MoveSwitch() {
    // From wherever the switch stands, also in the middle of a move, to the nearer end's opposite; a tie
    // goes up.
    const platform::CGPoint handle = switchHandle->Position();
    const float up = float(switchUpY) - handle.y;
    const float down = handle.y - float(switchDownY);
    const float target = up < down ? float(switchDownY) : float(switchUpY);
    switchHandle->RunAction(
        std::make_shared<Limelight::MoveTo>(SwitchDuration, platform::CGPoint{handle.x, target}));
}

void MarkQLayer::ToggleBeam() {
    const bool show = colourMode == 1;
    beam->SetVisible(show);
    beamGlow->SetVisible(show);
    colourMode = show ? 2 : 1;
}

ColorF MarkQLayer::SoundingStartColor(float f) const {
    const float level = Less(f, 0.2f);
    return colourMode == 1 ? ColorF(0, 0, level, level) : ColorF(level, 0, 0, level);
}

ColorF MarkQLayer::SoundingStartColorVar(float f) const {
    const float spread = Less(f, 0.7f);
    return colourMode == 1 ? ColorF(spread, f, spread, spread) : ColorF(f, spread, spread, spread);
}

} // namespace kelvane
