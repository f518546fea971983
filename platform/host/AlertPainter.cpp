// The alert's look; its layout (box, title, message and button frames) is UIAlertView's, measured with
// the same text layout as drawn here.
#include "platform/host/AlertPainter.h"

#include "platform/host/Cairo.h"
#include "platform/host/TextLayout.h"
#include "platform/uikit/UIAlertView.h"

#include <algorithm>
#include <cmath>

namespace platform::host::AlertPainter {

namespace {

// Four quarter arcs, clockwise from the top-right corner, close one sub-path that the caller fills
// or strokes. The radius is capped at half the shorter side, so a 20×8 box asked for radius 10
// gets 4 and becomes a pill rather than crossing arcs.
void RoundedRectangle(cairo_t* cairo, CGRect box, double radius) {
    const double x = box.X(), y = box.Y(), w = box.Width(), h = box.Height();
    radius = std::min({radius, w / 2, h / 2});
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

} // namespace

void Draw(cairo_t* cairo, const UIAlertView& alert) {
    // Save and restore undo the translation and sources below. The dimming paint covers the whole
    // current clip.
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0.45);
    cairo_paint(cairo);

    const CGRect frame = alert.Frame();
    cairo_translate(cairo, frame.X(), frame.Y());
    const CGRect box(0, 0, frame.Width(), frame.Height());
    // Inset by 1 so that the 2-unit border, which is centred on the path, stays inside the alert's
    // frame.
    RoundedRectangle(cairo, CGRect(1, 1, box.Width() - 2, box.Height() - 2), 10);
    SetSource(cairo, alert.BackgroundColor());
    // The path is preserved so the same outline can be stroked as the border.
    cairo_fill_preserve(cairo);
    cairo_set_source_rgba(cairo, 0.9, 0.92, 1.0, 0.85);
    cairo_set_line_width(cairo, 2);
    cairo_stroke(cairo);

    // The title and message frames are drawn after the translation, so they are placed relative to
    // the alert.
    TextLayout::Draw(cairo, alert.Title(), alert.TitleFrame(), UIAlertView::TitleFontSize,
                     TextLayout::Weight::Bold, UIColor::WhiteColor());
    TextLayout::Draw(cairo, alert.Message(), alert.MessageFrame(), UIAlertView::MessageFontSize,
                     TextLayout::Weight::Regular, UIColor::WhiteColor());

    if (const auto& button = alert.CancelButton()) {
        const CGRect frame = button->Frame();
        const bool pressed = button->IsHighlighted();
        RoundedRectangle(cairo, frame, 6);
        cairo_set_source_rgba(cairo, 1, 1, 1, pressed ? 0.45 : 0.2);
        cairo_fill_preserve(cairo);
        cairo_set_source_rgba(cairo, 1, 1, 1, 0.6);
        cairo_set_line_width(cairo, 1);
        cairo_stroke(cairo);
        constexpr float fontSize = 17;
        const std::string& title = alert.CancelButtonTitle();
        // Centres the measured text height in the button: a 44-high frame with 20-high text starts
        // 12 below the top.
        const float height = TextLayout::Measure(title, frame.Width(), fontSize, TextLayout::Weight::Bold);
        TextLayout::Draw(cairo, title,
                         CGRect(frame.X(), frame.Y() + (frame.Height() - height) / 2, frame.Width(), height),
                         fontSize, TextLayout::Weight::Bold, UIColor::WhiteColor());
    }
    cairo_restore(cairo);
}

} // namespace platform::host::AlertPainter
