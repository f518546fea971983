// A node that draws one shared texture as a quad of the texture's content size, centred on its position,
// tinted by a colour whose alpha byte is the node's opacity and blended with a pair of its own. Sprites
// build on it; the fade actions change its opacity.
#pragma once

#include "engine/Node.h"
#include "engine/base/BlendFunc.h"
#include "engine/base/Color.h"

#include <cstdint>
#include <memory>

namespace Limelight {
class Texture2D;
}

namespace Limelight::Base {

class TextureNode : public Node {
public:
    // White, opaque, anchored at its centre, default blend pair, no texture.
    TextureNode();
    // Performs Dispose; the texture itself stays alive for its other users.
    ~TextureNode() override;

    const std::shared_ptr<Texture2D>& Texture() const { return texture.Get(); }
    // Stores the texture and takes its content size. A texture without premultiplied alpha switches the
    // blend pair to (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); a premultiplied one leaves the pair as it is.
    // Raises platform::ArgumentNullException for a null texture.
    void SetTexture(std::shared_ptr<Texture2D> texture);

    Base::Color Color() const { return color; }
    void SetColor(Base::Color value) { color = value; }

    // The alpha byte of Color; setting it leaves red, green and blue alone.
    std::uint8_t Opacity() const { return color->a; }
    void SetOpacity(std::uint8_t value) {
        Base::Color next = color;
        next.a = value;
        color = next;
    }

    Base::BlendFunc BlendFunc() const { return blendFunc; }
    void SetBlendFunc(Base::BlendFunc value) { blendFunc = value; }

    // Draws the texture with its lower-left corner at the local origin, then leaves GL as it found it: the
    // colour opaque white, texturing and both arrays off, the blend pair the resting one. A node without a
    // texture draws nothing.
    void Draw() override;

    // Lets go of the texture without deleting it: the texture cache and other nodes still use it.
    virtual void Dispose();

private:
    Drawn<std::shared_ptr<Texture2D>> texture;
    Drawn<Base::Color> color{Base::Color::White()};
    Drawn<Base::BlendFunc> blendFunc{Base::BlendFunc::Default()};
};

} // namespace Limelight::Base
