// PNG decoding through libpng's simplified reader (which contains libpng's longjmp error handling
// inside libpng, so no C++ frame is ever jumped over), premultiplication, and the by-name cache. The size
// bounds checked before the pixels are allocated are in PngBounds.
#include "platform/uikit/UIImage.h"

#include "platform/foundation/BundleFile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/system/Errors.h"
#include "platform/uikit/PngBounds.h"

#include <png.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// The bundle's images are all under 200 KB; twenty times that is room enough for any picture the toy
// could show, and far from what reading a whole file into memory should cost.
constexpr BundleFileReader PngFiles{"UIImage:", 4 * 1024 * 1024};

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

} // namespace

CGImageRef DecodePngFile(const std::string& path, PngAlpha alpha) {
    std::vector<std::uint8_t> file;
    try {
        file = ReadBundleFile(path, PngFiles);
    } catch (const FileNotFoundException&) {
        return nullptr;
    }
    PngImage png;
    if (png_image_begin_read_from_memory(&png.image, file.data(), file.size()) == 0) {
        ThrowUndecodablePng(path, png.image.message);
    }
    CheckPngBounds(path, file, png.image.width, png.image.height);
    const std::size_t width = png.image.width;
    const std::size_t height = png.image.height;
    const bool hasAlpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = PNG_FORMAT_RGBA;
    const std::size_t size = PNG_IMAGE_SIZE(png.image);
    // libpng writes every byte of every row, so the buffer is not cleared first.
    std::unique_ptr<std::uint8_t[]> pixels;
    try {
        pixels = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        ThrowUndecodablePng(path, "there is no memory for its " + std::to_string(width) + " x " +
                                      std::to_string(height) + " pixels");
    }
    if (png_image_finish_read(&png.image, nullptr, pixels.get(), 0, nullptr) == 0) {
        ThrowUndecodablePng(path, png.image.message);
    }
    CGImageAlphaInfo layout = kCGImageAlphaNoneSkipLast;
    if (hasAlpha && alpha == PngAlpha::Straight) {
        layout = kCGImageAlphaLast;
    } else if (hasAlpha) {
        layout = kCGImageAlphaPremultipliedLast;
        for (std::size_t i = 0; i < size; i += 4) {
            const unsigned a = pixels[i + 3];
            for (std::size_t c = 0; c < 3; ++c) {
                pixels[i + c] = std::uint8_t((pixels[i + c] * a + 127) / 255);
            }
        }
    }
    return CGImageCreate(width, height, 8, 32, width * 4, CGColorSpaceCreateDeviceRGB(), layout,
                         std::move(pixels), size);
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
    try {
        return LoadNamed(name);
    } catch (const Exception&) {
        return nullptr;
    }
}

std::shared_ptr<UIImage> UIImage::LoadNamed(const std::string& name) {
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
