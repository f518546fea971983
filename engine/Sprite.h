// A textured node whose texture comes from the shared texture cache by image path (relative to the
// cache's root folder), so every sprite of one path draws the same texture. The application's pictures
// are sprites.
#pragma once

#include "engine/TextureNode.h"

#include <string>

namespace Limelight {

class Sprite : public Base::TextureNode {
public:
    // The cached texture for `path`, loaded on first request; errors of TextureCache::AddImage pass
    // through unchanged (argument-null for a null path, argument error naming the full path for an image
    // that cannot be loaded, file-not-found for a missing PVR file), and no sprite is made.
    explicit Sprite(const std::string& path);
    explicit Sprite(const char* path);
};

} // namespace Limelight
