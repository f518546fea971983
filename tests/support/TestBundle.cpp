// The temporary bundle and its PNG writer.
#include "tests/support/TestBundle.h"

#include "engine/TextureCache.h"
#include "platform/foundation/NSBundle.h"

#include <png.h>

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

namespace testsupport {

TestBundle::TestBundle() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
        auto candidate = base / ("gadget-bundle-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path = candidate;
        }
    }
    if (path.empty()) {
        throw std::runtime_error("TestBundle: no fresh folder could be made");
    }
    platform::NSBundle::SetMainBundlePath(path.string());
    Limelight::TextureCache::Shared().ResetForTesting();
}

TestBundle::~TestBundle() {
    Limelight::TextureCache::Shared().ResetForTesting();
    platform::NSBundle::SetMainBundlePath({});
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

std::string TestBundle::WritePng(std::uint32_t width, std::uint32_t height, const std::vector<Pixel>& pixels,
                                 bool alpha) const {
    if (pixels.size() != std::size_t(width) * height) {
        throw std::invalid_argument("TestBundle::WritePng: the pixel count does not match the size");
    }
    std::vector<std::uint8_t> raw;
    for (const auto& p : pixels) {
        raw.insert(raw.end(), p.begin(), p.begin() + (alpha ? 4 : 3));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("TestBundle::WritePng: ") + image.message);
    }
    std::vector<char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, raw.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("TestBundle::WritePng: ") + image.message);
    }

    static std::atomic<int> counter{0};
    const std::string name = "picture-" + std::to_string(++counter) + ".png";
    std::ofstream out(path / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(size));
    if (!out) {
        throw std::runtime_error("TestBundle::WritePng: cannot write " + (path / name).string());
    }
    return name;
}

std::string TestBundle::WriteSolidPng(std::uint32_t width, std::uint32_t height, Pixel pixel,
                                      bool alpha) const {
    return WritePng(width, height, std::vector<Pixel>(std::size_t(width) * height, pixel), alpha);
}

} // namespace testsupport
