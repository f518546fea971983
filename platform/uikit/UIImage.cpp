// PNG decoding through libpng's simplified reader (which contains libpng's longjmp error handling
// inside libpng, so no C++ frame is ever jumped over), premultiplication, and the by-name cache.
#include "platform/uikit/UIImage.h"

#include "platform/foundation/NSBundle.h"

#include <png.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// A corrupt header can claim any size; refuse what no screen or texture of the system could use
// before allocating for it.
constexpr png_uint_32 MaxSide = 1u << 14;

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

} // namespace

CGImageRef DecodePngFile(const std::string& path) {
    PngImage png;
    if (png_image_begin_read_from_file(&png.image, path.c_str()) == 0) {
        return nullptr;
    }
    const std::size_t width = png.image.width;
    const std::size_t height = png.image.height;
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) {
        return nullptr;
    }
    const bool hasAlpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(PNG_IMAGE_SIZE(png.image));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (png_image_finish_read(&png.image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return nullptr;
    }
    if (hasAlpha) {
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const unsigned a = pixels[i + 3];
            for (std::size_t c = 0; c < 3; ++c) {
                pixels[i + c] = std::uint8_t((pixels[i + c] * a + 127) / 255);
            }
        }
    }
    return CGImageCreate(width, height, 8, 32, width * 4, CGColorSpaceCreateDeviceRGB(),
                         hasAlpha ? kCGImageAlphaPremultipliedLast : kCGImageAlphaNoneSkipLast,
                         std::move(pixels));
}

namespace {

std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<std::string, std::shared_ptr<UIImage>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<UIImage>> cache;
    return cache;
}

} // namespace

std::shared_ptr<UIImage> UIImage::ImageNamed(const std::string& name) {
    std::lock_guard guard(CacheLock());
    if (auto found = Cache().find(name); found != Cache().end()) {
        return found->second;
    }
    CGImageRef decoded = name.empty() ? nullptr : DecodePngFile(NSBundle::PathForResource(name));
    if (!decoded) {
        return nullptr;
    }
    auto image = std::make_shared<UIImage>(std::move(decoded));
    Cache().emplace(name, image);
    return image;
}

std::shared_ptr<UIImage> UIImage::ImageWithCGImage(CGImageRef image) {
    if (!image) {
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(image));
}

CGSize UIImage::Size() const {
    return CGSize{CGFloat(CGImageGetWidth(cgImage)), CGFloat(CGImageGetHeight(cgImage))};
}

} // namespace platform
