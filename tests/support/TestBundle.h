// A temporary application bundle for tests that load pictures by name: a fresh folder (ImageFixtures'
// TempFolder) set as the main bundle, PNG pictures written into it under names unique in the process,
// and a texture cache that starts and ends empty.
#pragma once

#include "tests/support/ImageFixtures.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TestBundle {
public:
    using Pixel = std::array<std::uint8_t, 4>;

    // Points the main bundle at the folder and empties the texture cache.
    TestBundle();
    // Empties the texture cache (so destroy it while the GL context is still current) and resets the
    // main bundle path; the folder goes with it.
    ~TestBundle();
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    const std::filesystem::path& Path() const { return folder.Path(); }

    // Writes a `width` x `height` PNG of `pixels` (rows top first, straight alpha; with `alpha` false the
    // file is RGB) and returns its name in the bundle. The platform keeps decoded pictures by name for the
    // whole process, so every name is new.
    std::string WritePng(std::uint32_t width, std::uint32_t height, const std::vector<Pixel>& pixels,
                         bool alpha = true) const;
    std::string WriteSolidPng(std::uint32_t width, std::uint32_t height, Pixel pixel,
                              bool alpha = true) const;

private:
    TempFolder folder;
};

} // namespace testsupport
