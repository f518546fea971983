// Drawing a sprite at a size given in points, whatever the size of its image: the gadgets' pieces and the
// description page's cover are stretched this way.
#pragma once

namespace Limelight {
class Sprite;
}

namespace kelvane {

// Scales `sprite` from its current scale so that its content is drawn width x height points. Each
// factor is formed in double and rounded to float.
void SizeSprite(Limelight::Sprite& sprite, float width, float height);

} // namespace kelvane
