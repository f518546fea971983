// A colour with one byte per channel. Its bytes are copied as they are into GL colour arrays, so the
// field order r, g, b, a and the one-byte width are fixed.
#pragma once

#include <cstdint>
#include <string>

namespace Limelight::Base {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    // For a textured node this byte is its opacity.
    std::uint8_t a = 0;

    constexpr Color() = default;
    constexpr Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
        : r(r)
        , g(g)
        , b(b)
        , a(a) {}

    static constexpr Color White() { return {255, 255, 255, 255}; }
    // Opaque black.
    static constexpr Color Black() { return {0, 0, 0, 255}; }

    std::string ToString() const;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

static_assert(sizeof(Color) == 4, "Color is copied byte for byte into GL colour arrays");

} // namespace Limelight::Base
