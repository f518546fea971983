// Fixture builders for image and texture tests: a temporary folder, PNG files written with libpng, and
// small Core Graphics images of each layout.
#pragma once

#include "platform/coregraphics/CGImage.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Writes `bytes` to `name` inside the folder (creating sub-folders) and returns the full path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path;
};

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
