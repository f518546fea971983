// The process-wide store of textures by path: each path (joined to the root folder) is loaded once,
// as a PVR file when it ends in ".pvr" in any letter case and as a bundle image otherwise, and the same
// texture goes to every later caller. Textures it hands out are shared and never disposed by users.
#pragma once

#include "engine/Texture2D.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Limelight {

class TextureCache {
public:
    // The single instance, made on first access (without a lock: first touch it on the main thread).
    static TextureCache& Shared();

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The root folder joined in front of every later path; none (nullopt) at first.
    const std::optional<std::string>& BasePath() const { return basePath; }
    void SetBasePath(std::optional<std::string> value) { basePath = std::move(value); }

    // The texture for `path`, loaded on the first request under the cache's lock (the GL context must be
    // current). ArgumentNullException("path") for a null path; ArgumentException ending with the full
    // path when no bundle image has that name; load errors of Texture2D pass through. A failed load
    // stores nothing, so the next request tries again.
    std::shared_ptr<Texture2D> AddImage(const char* path);
    std::shared_ptr<Texture2D> AddImage(const std::string& path);

    // For tests only: forgets every texture (disposing those no one else holds) and the root folder, as
    // a fresh process would start. Call it while the GL context the textures were made in is current.
    void ResetForTesting();

    // The extension that sends a path to the PVR loader.
    static constexpr const char* PVRExtension = ".pvr";

private:
    TextureCache() = default;

    std::mutex syncRoot;
    std::map<std::string, std::shared_ptr<Texture2D>> textures;
    std::optional<std::string> basePath;
};

} // namespace Limelight
