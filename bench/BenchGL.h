// The benchmarks' GL set-up: a headless GLES 1.1 context drawing into a 320 x 480 framebuffer object
// under a projection that maps GL units to pixels, the shared director attached to a 320 x 480 view of its
// own (visited nodes read its display size), and a texture folder holding a glow image.
#pragma once

#include "engine/support/GLES.h"
#include "engine/support/GLFramebuffer.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/quartz/EglContext.h"
#include "platform/uikit/UIView.h"

#include <filesystem>
#include <memory>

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
    void AttachDirector();

    platform::EglContext context;
    // The director's drawing view lives in this context; the benchmark draws in `context`.
    std::shared_ptr<platform::EAGLContext> directorContext;
    std::shared_ptr<platform::UIView> directorHost;
    // Deleted in `context`, before it goes.
    Limelight::Support::GLOffscreenTarget target;
    std::filesystem::path folder;
};

} // namespace bench
