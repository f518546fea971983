// Pango layouts over Cairo. Sizes are in points, which are the screen's pixels.
#include "platform/host/TextLayout.h"

#include "platform/host/Cairo.h"

#include <pango/pangocairo.h>

namespace platform::host::TextLayout {

namespace {

// Measure and Draw both build their layout here, so a measured height matches the drawn text for
// the same text, width, size and weight.
PangoLayoutHandle MakeLayout(cairo_t* cairo, const std::string& text, float width, float fontSize,
                             Weight weight) {
    PangoLayoutHandle layout(pango_cairo_create_layout(cairo));
    FontDescription font(pango_font_description_new());
    pango_font_description_set_family(font.get(), "DejaVu Sans");
    pango_font_description_set_weight(font.get(),
                                      weight == Weight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Absolute size is in device units scaled by PANGO_SCALE; 15 points becomes 15 × 1024 = 15360
    // Pango units.
    pango_font_description_set_absolute_size(font.get(), fontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    // Breaks at words, and inside a word only when the word alone is wider than the line.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
    // Passing the byte length lets Pango take the text without looking for a terminator.
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    return layout;
}

} // namespace

float Measure(const std::string& text, float width, float fontSize, Weight weight) {
    if (text.empty() || width <= 0) {
        return 0;
    }
    // Measuring needs a Cairo context for the font options; a tiny surface will do.
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    Cairo cairo(cairo_create(surface.get()));
    PangoLayoutHandle layout = MakeLayout(cairo.get(), text, width, fontSize, weight);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    // Only the wrapped height counts; the width Pango reports is ignored.
    return static_cast<float>(h);
}

void Draw(cairo_t* cairo, const std::string& text, CGRect box, float fontSize, Weight weight,
          UIColor colour) {
    if (text.empty() || box.Width() <= 0) {
        return;
    }
    PangoLayoutHandle layout = MakeLayout(cairo, text, box.Width(), fontSize, weight);
    // Save and restore keep the colour source and the current point from leaking into the caller's
    // context.
    cairo_save(cairo);
    SetSource(cairo, colour);
    // Only the box's top-left and width are used; text taller than the box runs past its bottom.
    cairo_move_to(cairo, box.X(), box.Y());
    pango_cairo_show_layout(cairo, layout.get());
    cairo_restore(cairo);
}

} // namespace platform::host::TextLayout
