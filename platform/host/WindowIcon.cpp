// Decodes the icon's PNG with straight colours (window systems take icons unpremultiplied) and hands SDL
// a surface over its pixels; SDL copies them into the window's property, so the surface goes at once.
#include "platform/host/WindowIcon.h"

#include "platform/system/Console.h"
#include "platform/uikit/UIImage.h"

#include <SDL.h>

#include <exception>
#include <memory>

namespace platform::host {

namespace {

struct SurfaceRelease {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

void Warn(const std::string& why) {
    Console::WriteLine("WindowedHost: the window has no icon: " + why);
}

} // namespace

void SetWindowIconFromFile(SDL_Window* window, const std::string& path) {
    CGImageRef image;
    try {
        image = DecodePngFile(path, PngAlpha::Straight);
    } catch (const std::exception& error) {
        Warn(error.what());
        return;
    }
    if (!image) {
        Warn(path + ": no such file");
        return;
    }
    // Red, green, blue and alpha bytes (alpha 255 in a file without it): SDL's byte-order RGBA format.
    const std::unique_ptr<SDL_Surface, SurfaceRelease> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image->Data().data()), static_cast<int>(CGImageGetWidth(image)),
        static_cast<int>(CGImageGetHeight(image)), 32, static_cast<int>(CGImageGetBytesPerRow(image)),
        SDL_PIXELFORMAT_RGBA32));
    if (surface == nullptr) {
        Warn(path + ": SDL_CreateRGBSurfaceWithFormatFrom failed: " + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface.get());
}

} // namespace platform::host
