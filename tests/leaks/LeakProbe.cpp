// Leaks one object of each outside library the platform creates objects of, each from its own function,
// so that the leak check's test can see LeakSanitizer report every one through the project's
// suppression file: an entry that hid a whole library would hide these too.
#include "platform/quartz/EglContext.h"

#include <AL/alc.h>
#include <SDL2/SDL.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Each pointer is dropped as the function returns; volatile keeps the compiler from keeping it anywhere.
template <typename T> void Forget(T* object) {
    T* volatile dropped = object;
    std::printf("leaked %p\n", static_cast<void*>(dropped));
}

[[gnu::noinline]] void LeakCairoSurface() {
    Forget(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
}

// A measured layout, as the compositor makes for a label: it loads fonts through fontconfig, so the
// once-per-process font set-up happens here too and must stay suppressed.
[[gnu::noinline]] void LeakPangoLayout() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cairo = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "Leak probe", -1);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    Forget(layout);
}

[[gnu::noinline]] void LeakFontconfigPattern() {
    Forget(FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold")));
}

[[gnu::noinline]] void LeakSdlSurface() {
    Forget(SDL_CreateRGBSurface(0, 4, 4, 32, 0, 0, 0, 0));
}

// OpenAL Soft and Mesa keep every device and context on process-wide lists, so a forgotten device or
// EGL context stays reachable and LeakSanitizer cannot report it. Both are opened and dropped so that
// the libraries' start-up runs under the suppressions as in the tests.
[[gnu::noinline]] void OpenAlcDevice() {
    Forget(alcOpenDevice(nullptr));
}

[[gnu::noinline]] void OpenEglContext() {
    static platform::EglContext context;
    std::printf("EGL context %p\n", static_cast<void*>(context.Handle()));
}

} // namespace

int main() {
    // Where the user configured nothing, the null backend: the probe must not need a sound card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    LeakCairoSurface();
    LeakPangoLayout();
    LeakFontconfigPattern();
    LeakSdlSurface();
    OpenAlcDevice();
    OpenEglContext();
    return 0;
}
