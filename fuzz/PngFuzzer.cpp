// Fuzzes PNG decoding into a texture: the input is written to a scratch file, decoded through libpng as
// the bundle's images are, and made into a texture as the texture loader does (drawn through a bitmap
// context, then uploaded on a headless GL context). Anything but the system's own errors is a finding.
#include "engine/Texture2D.h"
#include "platform/quartz/EglContext.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string made =
            (std::filesystem::temp_directory_path() / ("fuzz-png-" + std::to_string(getpid()) + ".png"))
                .string();
        std::atexit([] { std::remove(ScratchFile().c_str()); });
        return made;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Kept for the whole run: every texture goes into this context.
    static platform::EglContext context;
    if (!context.MakeCurrent()) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try {
        const platform::CGImageRef image = platform::DecodePngFile(ScratchFile());
        if (!image) {
            return 0;
        }
        Limelight::Texture2D texture(platform::UIImage::ImageWithCGImage(image));
    } catch (const platform::Exception&) {
    }
    return 0;
}
