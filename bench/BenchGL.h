// The benchmarks' GL set-up: a headless GLES 1.1 context drawing into a 320 x 480 framebuffer object
// under a projection that maps GL units to pixels, and a texture folder holding a glow image.
#pragma once

#include "engine/support/GLES.h"
#include "platform/quartz/EglContext.h"

#include <filesystem>

namespace bench {

class BenchGL {
public:
    // Raises platform::Exception when no context or framebuffer can be made.
    BenchGL();
    ~BenchGL();
    BenchGL(const BenchGL&) = delete;
    BenchGL& operator=(const BenchGL&) = delete;

    static constexpr int Width = 320;
    static constexpr int Height = 480;

private:
    platform::EglContext context;
    GLuint framebuffer = 0;
    GLuint colorbuffer = 0;
    std::filesystem::path folder;
};

} // namespace bench
