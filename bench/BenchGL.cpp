// Context, framebuffer and the glow image (a soft white disc, written with libpng) for the benchmarks.
#include "bench/BenchGL.h"

#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/GlowParticleSystem.h"
#include "engine/TextureCache.h"
#include "engine/TickScheduler.h"
#include "engine/TouchDispatcher.h"
#include "platform/system/Errors.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

namespace {

// A 32 x 32 white disc whose alpha is 1 minus the distance of the pixel centre from the image
// centre, in half-sides: a centre pixel, 0.03125 off on each axis, gets about 0.956, stored as
// 243, and the corners get 0.
void WriteGlowPng(const std::filesystem::path& path) {
    constexpr int side = 32;
    std::vector<std::uint8_t> pixels(side * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = (x + 0.5f) / side * 2 - 1;
            const float dy = (y + 0.5f) / side * 2 - 1;
            const float v = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            std::uint8_t* p = &pixels[std::size_t(y * side + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = std::uint8_t(v * 255);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    // A stride of 0 lets libpng derive the row length from the width; on failure image.message
    // carries its reason.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
        throw platform::Exception("BenchGL: cannot write " + path.string() + ": " + image.message);
    }
}

// Resets the four shared engine singletons so that no state carries over between benchmarks.
void ResetEngine() {
    Limelight::Director::Shared().ResetForTesting();
    Limelight::TouchDispatcher::Shared().ResetForTesting();
    Limelight::TickScheduler::Shared().ResetForTesting();
    Limelight::ActionManager::Shared().ResetForTesting();
}

} // namespace

BenchGL::BenchGL() {
    // The director is attached in its own context first; only then is the benchmark's context made
    // current, so the GL calls below go to it.
    AttachDirector();
    if (!context.MakeCurrent()) {
        throw platform::Exception("BenchGL: eglMakeCurrent failed");
    }
    target = Limelight::Support::MakeOffscreenTarget(Width, Height);
    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        throw platform::Exception("BenchGL: the framebuffer is incomplete");
    }
    // The orthographic projection spans the viewport exactly, one GL unit to a pixel; the blend
    // function takes colours with premultiplied alpha.
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, Width, 0, Height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Named by process id so that benchmark processes running at once do not share a folder.
    folder = std::filesystem::temp_directory_path() / ("particle-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    WriteGlowPng(folder / Limelight::GlowParticleSystem::ImageName);
    Limelight::TextureCache::Shared().SetBasePath(folder.string());
}

BenchGL::~BenchGL() {
    Limelight::TextureCache::Shared().ResetForTesting();
    // The director's drawing view deletes its buffers through its own context, so it goes first.
    ResetEngine();
    // The director's context stops being current before it and its view are released, and the
    // benchmark's context is made current again so the offscreen target's buffers are deleted in
    // it.
    platform::EAGLContext::SetCurrentContext(nullptr);
    directorHost.reset();
    directorContext.reset();
    context.MakeCurrent();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    target = {};
    // Errors are collected rather than raised, so the destructor never throws over a folder it
    // cannot remove.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BenchGL::AttachDirector() {
    ResetEngine();
    directorContext = std::make_shared<platform::EAGLContext>(platform::kEAGLRenderingAPIOpenGLES1);
    if (!platform::EAGLContext::SetCurrentContext(directorContext)) {
        throw platform::Exception("BenchGL: the director's context cannot be made current");
    }
    directorHost = std::make_shared<platform::UIView>(platform::CGRect(0, 0, Width, Height));
    if (!Limelight::Director::Shared().AttachInView(directorHost)) {
        throw platform::Exception("BenchGL: the director cannot be attached to its view");
    }
}

} // namespace bench
