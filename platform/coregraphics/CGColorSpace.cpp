// The device RGB colour space: one instance for the process, handed to every caller.
#include "platform/coregraphics/CGColorSpace.h"

namespace platform {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    static const CGColorSpaceRef deviceRGB(new CGColorSpace());
    return deviceRGB;
}

} // namespace platform
