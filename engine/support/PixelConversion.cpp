// The 8-bit to 5-6-5 pixel conversion of image uploads.
#include "engine/support/PixelConversion.h"

namespace Limelight::Support {

std::vector<std::uint8_t> ConvertToRGB565(const std::uint8_t* rgbx, std::size_t count) {
    std::vector<std::uint8_t> out(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = rgbx + i * 4;
        // Keeps the top 5, 6 and 5 bits; white (255, 255, 255) packs to 31 << 11 | 63 << 5 | 31 =
        // 0xFFFF.
        const unsigned v = ((p[0] >> 3u) << 11) | ((p[1] >> 2u) << 5) | (p[2] >> 3u);
        // Low byte first; the fourth byte of each input pixel is never read.
        out[i * 2] = std::uint8_t(v & 0xFF);
        out[i * 2 + 1] = std::uint8_t(v >> 8);
    }
    return out;
}

} // namespace Limelight::Support
