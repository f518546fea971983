// Drawing a sprite at a size given in points.
#include "app/SizedSprite.h"

#include "engine/Sprite.h"

namespace kelvane {

void SizeSprite(Limelight::Sprite& sprite, float width, float height) {
    const platform::CGSize size = sprite.ContentSize();
    sprite.SetScaleX(float(double(width) * sprite.ScaleX() / size.width));
    sprite.SetScaleY(float(double(height) * sprite.ScaleY() / size.height));
}

} // namespace kelvane
