// The Mark7 gadget: its pieces, the toggle of its tip and the overlay that follows the tone.
#include "app/Mark7Layer.h"

#include "engine/Director.h"
#include "engine/FadeIn.h"
#include "engine/FadeOut.h"
#include "engine/MoveTo.h"
#include "engine/RotateTo.h"
#include "engine/ScaleTo.h"

#include <cmath>
#include <cstdint>

namespace kelvane {

using Limelight::Base::ColorF;

namespace {

VariantLayer::Values Mark7Values() {
    VariantLayer::Values values;
    values.restColorOnEnter = ColorF(0, 1, 0, 0);
    values.restColorOnEnd = ColorF(0, 0, 1, 0);
    values.cancelResetsGlow = true;
    values.emitterZ = 30;
    values.disposeSoundFirst = false;
    return values;
}

std::shared_ptr<Limelight::Sprite> AddPiece(Limelight::Base::Node& layer, const char* image,
                                            platform::CGPoint position, std::int32_t z) {
    auto sprite = std::make_shared<Limelight::Sprite>(image);
    sprite->SetPosition(position);
    layer.AddChild(sprite, z);
    return sprite;
}

// Moves `node` to y, keeping its current x.
void MoveToY(Limelight::Base::Node& node, float y) {
    node.RunAction(std::make_shared<Limelight::MoveTo>(Mark7Layer::ToggleDuration,
                                                       platform::CGPoint{node.Position().x, y}));
}

} // namespace

Mark7Layer::Mark7Layer()
    : VariantLayer(Mark7Values()) {}

void Mark7Layer::AddPieces() {
    const float middle = Limelight::Director::Shared().WinSize().width / 2;
    basePiece = AddPiece(*this, BasePieceImage, {middle, 180}, 5);
    glowOverlay = AddPiece(*this, GlowOverlayImage, {middle, 180}, 8);
    glowOverlay->SetOpacity(0);
    centrePiece = AddPiece(*this, CentrePieceImage, {middle, 180}, 10);
    const float c = centrePiece->Position().x;
    leftArm = AddPiece(*this, LeftArmImage, {c - 17, armY}, 11);
    rightArm = AddPiece(*this, RightArmImage, {c + 17, armY}, 12);
    backPlate = AddPiece(*this, BackPlateImage, {c, pieceY}, 15);
    tipPiece = AddPiece(*this, TipPieceImage, {c, tipY}, 17);
    frontPlate = AddPiece(*this, FrontPlateImage, {c, pieceY}, 19);
}

platform::CGPoint Mark7Layer::EmitterPosition() const {
    return {centrePiece->Position().x, glowY};
}

bool Mark7Layer::TryControl(platform::CGPoint p) {
    if (!IsNear(p.x, p.y, ToggleX, ToggleY, ToggleRadius)) {
        return false;
    }
    ToggleExtended();
    return true;
}

ColorF Mark7Layer::SoundingStartColor(float f) const {
    const float level = Less(f, 0.2f);
    return ColorF(0, level, 0, level);
}

ColorF Mark7Layer::SoundingStartColorVar(float f) const {
    const float spread = Less(f, 0.7f);
    return ColorF(spread, spread, f, spread);
}

void Mark7Layer::SoundStarted() {
    glowOverlay->RunAction(std::make_shared<Limelight::FadeIn>(OverlayFadeDuration));
}

void Mark7Layer::SoundMoved() {
    // Truncated towards zero; only the low 8 bits reach the opacity.
    const double level = std::trunc(100.0 + 35.0 * double(pitch));
    glowOverlay->SetOpacity(std::uint8_t(std::fmod(level, 256.0)));
}

void Mark7Layer::TouchFinished() {
    if (glowOverlay->Opacity() != 0) {
        glowOverlay->RunAction(std::make_shared<Limelight::FadeOut>(OverlayFadeDuration));
    }
}

void Mark7Layer::ToggleExtended() {
    // The shake controller holds the layer from launch, before its first frame builds the pieces; there
    // is nothing to move until the entry has built them all.
    if (!emitter) {
        return;
    }
    const bool opening = !extended;
    const float rise = opening ? 50 : 0;
    const float tipRise = opening ? 45 : 0;
    const float armAngle = opening ? 40 : 0;
    const float tipHeight = opening ? 0.7f : 1.0f;

    // The order of the actions decides which writes last within a frame; keep it.
    MoveToY(*basePiece, baseY + rise);
    MoveToY(*glowOverlay, baseY + rise);
    MoveToY(*frontPlate, pieceY + rise);
    MoveToY(*backPlate, pieceY + rise);
    MoveToY(*tipPiece, tipY + tipRise);
    tipPiece->RunAction(std::make_shared<Limelight::ScaleTo>(ToggleDuration, 1.0f, tipHeight));
    MoveToY(*leftArm, armY + rise);
    leftArm->RunAction(std::make_shared<Limelight::RotateTo>(ToggleDuration, -armAngle));
    MoveToY(*rightArm, armY + rise);
    rightArm->RunAction(std::make_shared<Limelight::RotateTo>(ToggleDuration, armAngle));

    emitter->SetPosition(emitter->Position().x, glowY + rise);
    extended = !extended;
}

} // namespace kelvane
