// Fuzzes the PVR reader with the bytes of a whole file and decodes every level it finds to RGBA through
// the PVRTC decoder, as the upload does where the GL lacks PVRTC, without a GL. The system's own errors
// are the expected outcome of bad input; anything else escapes and counts as a finding.
#include "engine/support/PVRTCDecoder.h"
#include "engine/support/PVRTexture.h"
#include "platform/system/Errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Limelight::Support;
    try {
        PVRTexture pvr;
        pvr.UnpackPVRData({data, size});
        const bool twoBits = pvr.InternalFormat() == GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
        // Level sizes halve from the file's own, as CreateGLTexture walks them.
        int width = int(pvr.Width());
        int height = int(pvr.Height());
        for (const auto& level : pvr.ImageData()) {
            const auto rgba = DecodePVRTC(level.data(), level.size(), width, height, twoBits);
            if (rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
                std::abort();
            }
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
        }
    } catch (const platform::Exception&) {
    }
    return 0;
}
