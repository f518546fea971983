// The flip is drawn in vertical strips: each strip of the picture is placed where the turned plane
// puts it and scaled in height by its depth, which gives the perspective look with Cairo's affine
// transforms alone.
#include "platform/host/FlipPainter.h"

#include <algorithm>
#include <cmath>

namespace platform::host::FlipPainter {

namespace {

constexpr int Strips = 48;
// The viewer's distance, in picture widths: larger is flatter.
constexpr double Distance = 2.5;

// The turn of the visible face: 0 flat, towards ±π/2 edge-on. A positive angle sends the right edge
// back (see Project); from the right, the right edge comes towards the viewer, so its angle is negative.
double FaceAngle(double progress, bool fromLeft) {
    const double turn = progress * M_PI;
    const double angle = progress < 0.5 ? turn : turn - M_PI;
    return fromLeft ? angle : -angle;
}

struct Projected {
    double x;
    double scale;
};

// A point at `offset` from the centre line of a picture `width` wide, turned by `angle`.
Projected Project(double offset, double width, double angle) {
    const double depth = offset * std::sin(angle);
    const double scale = Distance * width / (Distance * width + depth);
    return {offset * std::cos(angle) * scale, scale};
}

} // namespace

Span VisibleSpan(double width, double progress, bool fromLeft) {
    const double angle = FaceAngle(progress, fromLeft);
    const double centre = width / 2;
    const Projected left = Project(-centre, width, angle);
    const Projected right = Project(centre, width, angle);
    return {centre + left.x, centre + right.x};
}

void Draw(cairo_t* cairo, CGRect frame, double progress, bool fromLeft, cairo_surface_t* before,
          cairo_surface_t* after) {
    cairo_surface_t* face = progress < 0.5 ? before : after;
    if (face == nullptr || frame.Width() <= 0 || frame.Height() <= 0) {
        return;
    }
    const double width = frame.Width();
    const double height = frame.Height();
    const double sourceWidth = cairo_image_surface_get_width(face);
    const double sourceHeight = cairo_image_surface_get_height(face);
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        return;
    }
    const double angle = FaceAngle(progress, fromLeft);
    const double centreX = frame.X() + width / 2;
    const double centreY = frame.Y() + height / 2;
    for (int i = 0; i < Strips; ++i) {
        const double x0 = width * i / Strips;
        const double x1 = width * (i + 1) / Strips;
        const Projected left = Project(x0 - width / 2, width, angle);
        const Projected right = Project(x1 - width / 2, width, angle);
        const double stripWidth = right.x - left.x;
        if (std::abs(stripWidth) < 1e-3) {
            continue;
        }
        const double scale = (left.scale + right.scale) / 2;
        cairo_save(cairo);
        // Overlap the strips by a hair so no seam shows between them.
        cairo_rectangle(cairo, centreX + std::min(left.x, right.x) - 0.25, centreY - height * scale / 2,
                        std::abs(stripWidth) + 0.5, height * scale);
        cairo_clip(cairo);
        cairo_translate(cairo, centreX + left.x, centreY - height * scale / 2);
        cairo_scale(cairo, stripWidth / (x1 - x0) * width / sourceWidth, height * scale / sourceHeight);
        cairo_translate(cairo, -x0 * sourceWidth / width, 0);
        cairo_set_source_surface(cairo, face, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
        cairo_paint(cairo);
        cairo_restore(cairo);
    }
}

} // namespace platform::host::FlipPainter
