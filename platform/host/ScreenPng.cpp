// The screen's premultiplied ARGB words become straight RGBA rows for libpng's simplified writer,
// which keeps libpng's error handling inside libpng.
#include "platform/host/ScreenPng.h"

#include "platform/system/Errors.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::host {

void WriteScreenPng(const ScreenSurface& screen, const std::string& path) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(ScreenWidth) * ScreenHeight * 4);
    const std::uint32_t* from = screen.Data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(ScreenWidth) * ScreenHeight; ++i) {
        const std::uint32_t argb = from[i];
        const unsigned a = argb >> 24;
        auto straight = [a](unsigned c) {
            // Undoes the premultiplication with rounding, as c·255/a: for a = 128 and c = 64,
            // (16320 + 64) / 128 = 128. Alpha 0 gives black, which avoids dividing by zero, and a
            // channel larger than its alpha is held to 255.
            return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
        };
        rgba[i * 4 + 0] = straight((argb >> 16) & 0xFF);
        rgba[i * 4 + 1] = straight((argb >> 8) & 0xFF);
        rgba[i * 4 + 2] = straight(argb & 0xFF);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    png_image image;
    // libpng's simplified API needs the whole structure zeroed before use, with only the version
    // and format set afterwards.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = ScreenWidth;
    image.height = ScreenHeight;
    image.format = PNG_FORMAT_RGBA;
    // Rows are passed tightly packed, ScreenWidth·4 bytes apart. The zero leaves the 8-bit data as
    // it is, and there is no colour map.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), ScreenWidth * 4, nullptr)) {
        // The message is copied out of the structure before png_image_free releases it and the
        // exception is raised.
        std::string problem = image.message;
        png_image_free(&image);
        throw Exception("WriteScreenPng: " + path + ": " + problem);
    }
}

} // namespace platform::host
