// The textured node's texture setter and its draw, which enables only what its own quad needs and puts
// the colour, texturing, arrays and blend pair back afterwards.
#include "engine/TextureNode.h"

#include "engine/Texture2D.h"
#include "engine/support/GLES.h"
#include "platform/system/Errors.h"

namespace Limelight::Base {

TextureNode::TextureNode() {
    // The content size is still (0, 0), so the anchor in pixels stays (0, 0) until a texture arrives.
    SetAnchorPoint({0.5f, 0.5f});
}

TextureNode::~TextureNode() {
    TextureNode::Dispose();
}

void TextureNode::SetTexture(std::shared_ptr<Texture2D> texture) {
    if (texture == nullptr) {
        throw platform::ArgumentNullException("texture", "TextureNode::SetTexture: the texture is null");
    }
    this->texture = std::move(texture);
    SetContentSize(this->texture.Get()->ContentSize());
    if (!this->texture.Get()->HasPremultipliedAlpha()) {
        blendFunc = Base::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void TextureNode::Draw() {
    if (texture.Get() == nullptr) {
        return;
    }
    const Base::Color color = this->color;
    const Base::BlendFunc blendFunc = this->blendFunc;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glColor4ub(color.r, color.g, color.b, color.a);
    const bool ownPair = !blendFunc.IsDefault();
    if (ownPair) {
        glBlendFunc(GLenum(blendFunc.src), GLenum(blendFunc.dst));
    }
    texture.Get()->DrawAtPoint({0, 0});
    if (ownPair) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4ub(255, 255, 255, 255);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void TextureNode::Dispose() {
    texture = nullptr;
}

} // namespace Limelight::Base
