// One matcher for pixels read back from a framebuffer or the screen: r, g, b or r, g, b, a in any integer
// channels, within a tolerance per channel. A mismatch prints the pixel that was read; a pixel of another
// channel count never matches.
#pragma once

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>

namespace testsupport {

// The pixel's channels as "r, g, b" or "r, g, b, a".
template <typename Pixel> std::string ChannelsOf(const Pixel& pixel) {
    std::ostringstream out;
    for (std::size_t i = 0; i < std::size(pixel); ++i) {
        out << (i ? ", " : "") << int(pixel[i]);
    }
    return out.str();
}

MATCHER_P2(PixelNear, expected, tolerance,
           "is the pixel " + ChannelsOf(expected) + " within " + std::to_string(tolerance) + " per channel") {
    // A pixel of fewer channels than the expected one has nothing to compare them with.
    if (std::size(arg) != std::size(expected)) {
        *result_listener << "the pixel is " << ChannelsOf(arg) << ": " << std::size(arg)
                         << " channels, expected " << std::size(expected);
        return false;
    }
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        if (std::abs(int(arg[i]) - int(expected[i])) > tolerance) {
            *result_listener << "the pixel is " << ChannelsOf(arg) << "; channel " << i << " is "
                             << int(arg[i]) << ", expected " << int(expected[i]);
            return false;
        }
    }
    return true;
}

} // namespace testsupport
