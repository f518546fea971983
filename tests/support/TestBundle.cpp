// The temporary bundle: main bundle path, texture cache reset and uniquely named pictures.
#include "tests/support/TestBundle.h"

#include "engine/TextureCache.h"
#include "platform/foundation/NSBundle.h"

#include <atomic>
#include <stdexcept>

namespace testsupport {

TestBundle::TestBundle() {
    // folder is already made here, so the bundle points at a folder that exists.
    platform::NSBundle::SetMainBundlePath(folder.Path().string());
    // Emptied so that no texture of an earlier test is served for a name in this bundle.
    Limelight::TextureCache::Shared().ResetForTesting();
}

TestBundle::~TestBundle() {
    // The cache is emptied before the bundle path is cleared, while the GL context is still
    // current.
    Limelight::TextureCache::Shared().ResetForTesting();
    platform::NSBundle::SetMainBundlePath({});
}

std::string TestBundle::WritePng(std::uint32_t width, std::uint32_t height, const std::vector<Pixel>& pixels,
                                 bool alpha) const {
    // The product is taken in size_t: 65536 by 65536 would wrap to 0 in 32 bits and pass an empty
    // pixel vector.
    if (pixels.size() != std::size_t(width) * height) {
        throw std::invalid_argument("TestBundle::WritePng: the pixel count does not match the size");
    }
    // One counter shared by every bundle in the process gives picture-1.png, picture-2.png and so
    // on, so no name is reused even after a bundle goes.
    static std::atomic<int> counter{0};
    const std::string name = "picture-" + std::to_string(++counter) + ".png";
    folder.Write(name, EncodePng(width, height, pixels, alpha));
    return name;
}

std::string TestBundle::WriteSolidPng(std::uint32_t width, std::uint32_t height, Pixel pixel,
                                      bool alpha) const {
    // Width times height copies of the one pixel always pass WritePng's count check.
    return WritePng(width, height, std::vector<Pixel>(std::size_t(width) * height, pixel), alpha);
}

} // namespace testsupport
