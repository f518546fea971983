// Fixture builders for image and texture tests: PNG files written with libpng (usually into a
// TempFolder) and small Core Graphics images of each layout.
#pragma once

#include "platform/coregraphics/CGImage.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A PNG file's bytes: `width` x `height` pixels, rows top first, four bytes each (straight alpha). With
// `alpha` false the alpha bytes are dropped and the file is RGB.
std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::array<std::uint8_t, 4>>& pixels, bool alpha);

// A 32-bit image whose every pixel holds the four `bytes` in memory order, device RGB.
platform::CGImageRef SolidImage(std::size_t width, std::size_t height, platform::CGImageAlphaInfo info,
                                std::array<std::uint8_t, 4> bytes);
// A 32-bit image of `pixels` (rows top first, four bytes each in memory order), device RGB.
platform::CGImageRef PixelImage(std::size_t width, std::size_t height, platform::CGImageAlphaInfo info,
                                const std::vector<std::array<std::uint8_t, 4>>& pixels);
// A 16-bit image, 5 bits per component (x1-R5-G5-B5), every pixel `value`.
platform::CGImageRef Image555(std::size_t width, std::size_t height, std::uint16_t value);
// A mask (no colour space): one alpha byte per pixel, rows top first.
platform::CGImageRef MaskImage(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& alpha);

} // namespace testsupport
