// A temporary application bundle for tests that load images by name: a fresh folder set as the main
// bundle, PNG files written into it with libpng, and a texture cache that starts and ends empty.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TestBundle {
public:
    using Pixel = std::array<std::uint8_t, 4>;

    // Makes the folder, points the main bundle at it and empties the texture cache.
    TestBundle();
    // Empties the texture cache (so call it while the GL context is still current), resets the main
    // bundle path and removes the folder.
    ~TestBundle();
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    const std::filesystem::path& Path() const { return path; }

    // Writes a `width` x `height` PNG of `pixels` (rows top first, straight alpha; with `alpha` false the
    // file is RGB and the alpha bytes are dropped) and returns its name inside the bundle. Names are
    // unique in the process, because decoded images are kept by name for the whole process.
    std::string WritePng(std::uint32_t width, std::uint32_t height, const std::vector<Pixel>& pixels,
                         bool alpha = true) const;
    // A picture of one colour.
    std::string WriteSolidPng(std::uint32_t width, std::uint32_t height, Pixel pixel,
                              bool alpha = true) const;

private:
    std::filesystem::path path;
};

} // namespace testsupport
