// Path joining, the PVR-or-image choice by extension, and the locked look-up and insertion.
#include "engine/TextureCache.h"

#include "platform/system/Errors.h"
#include "platform/uikit/UIImage.h"

#include <locale>

namespace Limelight {

namespace {

// The root and the path joined: an empty side gives the other, a rooted path stands alone, otherwise
// one '/' between them unless the root already ends with one.
std::string JoinPath(const std::string& root, const std::string& path) {
    if (root.find('\0') != std::string::npos || path.find('\0') != std::string::npos) {
        throw platform::ArgumentException("TextureCache: a path holds a NUL character", "path");
    }
    if (root.empty()) {
        return path;
    }
    if (path.empty()) {
        return root;
    }
    if (path.front() == '/') {
        return path;
    }
    return root.back() == '/' ? root + path : root + "/" + path;
}

// The text from the last dot of the last component, dot included; empty when it has no dot.
std::string Extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return path.substr(dot);
}

std::string ToLower(std::string text) {
    const std::locale locale;
    for (char& c : text) {
        c = std::tolower(c, locale);
    }
    return text;
}

} // namespace

TextureCache& TextureCache::Shared() {
    static TextureCache* shared = new TextureCache();
    return *shared;
}

std::shared_ptr<Texture2D> TextureCache::AddImage(const char* path) {
    if (path == nullptr) {
        throw platform::ArgumentNullException("path", "TextureCache::AddImage: the path is null");
    }
    return AddImage(std::string(path));
}

std::shared_ptr<Texture2D> TextureCache::AddImage(const std::string& path) {
    const std::string fullPath = JoinPath(basePath.value_or(std::string()), path);
    std::lock_guard guard(syncRoot);
    if (auto found = textures.find(fullPath); found != textures.end()) {
        return found->second;
    }
    std::shared_ptr<Texture2D> texture;
    if (ToLower(Extension(fullPath)) == PVRExtension) {
        texture = std::make_shared<Texture2D>(fullPath);
    } else {
        auto image = platform::UIImage::ImageNamed(fullPath);
        if (!image) {
            throw platform::ArgumentException("TextureCache: no image could be loaded from " + fullPath);
        }
        texture = std::make_shared<Texture2D>(image);
    }
    textures.emplace(fullPath, texture);
    return texture;
}

void TextureCache::ResetForTesting() {
    std::lock_guard guard(syncRoot);
    textures.clear();
    basePath.reset();
}

} // namespace Limelight
