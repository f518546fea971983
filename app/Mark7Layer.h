// The default gadget: eight sprites around a fixed grip, whose tip opens and closes on a tap at the grip's
// button or a shake, and an overlay over the core that lights up while the tone sounds. Everything else
// under the finger is the shared variant behaviour.
#pragma once

#include "app/VariantLayer.h"
#include "engine/Sprite.h"

#include <memory>

namespace kelvane {

class Mark7Layer : public VariantLayer {
public:
    // Images in the texture folder.
    static constexpr const char* BasePieceImage = "m7-core.png";
    static constexpr const char* GlowOverlayImage = "m7-core-lit.png";
    static constexpr const char* CentrePieceImage = "m7-grip.png";
    static constexpr const char* LeftArmImage = "m7-arm-left.png";
    static constexpr const char* RightArmImage = "m7-arm-right.png";
    static constexpr const char* BackPlateImage = "m7-rails.png";
    static constexpr const char* TipPieceImage = "m7-tip.png";
    static constexpr const char* FrontPlateImage = "m7-sleeve.png";

    // The toggle spot: around this GL point, half-width ToggleRadius. It does not move with the tip.
    static constexpr float ToggleX = 159;
    static constexpr float ToggleY = 176;
    static constexpr int ToggleRadius = 25;
    static constexpr float ToggleDuration = 0.15f;
    static constexpr float OverlayFadeDuration = 0.2f;

    Mark7Layer();

    // Opens the tip when closed, closes it when open: the pieces glide over 0.15 s, the emitter jumps.
    // Does nothing before the entry has built the pieces and the emitter.
    void ToggleExtended();

    bool Busy() const { return controlFlag; }
    bool Extended() const { return extended; }
    const std::shared_ptr<Limelight::Sprite>& CentrePiece() const { return centrePiece; }
    const std::shared_ptr<Limelight::Sprite>& BackPlate() const { return backPlate; }
    const std::shared_ptr<Limelight::Sprite>& FrontPlate() const { return frontPlate; }
    const std::shared_ptr<Limelight::Sprite>& LeftArm() const { return leftArm; }
    const std::shared_ptr<Limelight::Sprite>& RightArm() const { return rightArm; }
    const std::shared_ptr<Limelight::Sprite>& TipPiece() const { return tipPiece; }
    const std::shared_ptr<Limelight::Sprite>& BasePiece() const { return basePiece; }
    const std::shared_ptr<Limelight::Sprite>& GlowOverlay() const { return glowOverlay; }

protected:
    void AddPieces() override;
    platform::CGPoint EmitterPosition() const override;
    bool TryControl(platform::CGPoint p) override;
    Limelight::Base::ColorF SoundingStartColor(float f) const override;
    Limelight::Base::ColorF SoundingStartColorVar(float f) const override;
    void SoundStarted() override;
    void SoundMoved() override;
    void TouchFinished() override;

private:
    std::shared_ptr<Limelight::Sprite> centrePiece;
    std::shared_ptr<Limelight::Sprite> backPlate;
    std::shared_ptr<Limelight::Sprite> frontPlate;
    std::shared_ptr<Limelight::Sprite> leftArm;
    std::shared_ptr<Limelight::Sprite> rightArm;
    std::shared_ptr<Limelight::Sprite> tipPiece;
    std::shared_ptr<Limelight::Sprite> basePiece;
    std::shared_ptr<Limelight::Sprite> glowOverlay;
    bool extended = false;
    float pieceY = 180;
    float tipY = 316;
    float armY = 298;
    float glowY = 346;
    float baseY = 180;
};

} // namespace kelvane
