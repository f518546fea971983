// Sprites take their texture from the shared texture cache.
#include "engine/Sprite.h"

#include "engine/TextureCache.h"

namespace Limelight {

Sprite::Sprite(const std::string& path) {
    SetTexture(TextureCache::Shared().AddImage(path));
}

Sprite::Sprite(const char* path) {
    SetTexture(TextureCache::Shared().AddImage(path));
}

} // namespace Limelight
