// Draws one frame of a flip: a picture turning about its vertical centre line, seen in a slight
// perspective. Up to a quarter turn the old picture narrows to its edge; then the new one widens again.
#pragma once

#include "platform/coregraphics/CGGeometry.h"

#include <cairo.h>

namespace platform::host::FlipPainter {

// `progress` runs from 0 to 1; `fromLeft` turns the left edge towards the viewer first. `before` and
// `after` are pictures of the view at its size; `frame` is where the view lies in Cairo's user space.
void Draw(cairo_t* cairo, CGRect frame, double progress, bool fromLeft, cairo_surface_t* before,
          cairo_surface_t* after);

// Where the visible face's left and right edges lie, relative to the frame's left (for tests and
// for drawing alike).
struct Span {
    double left;
    double right;
};
Span VisibleSpan(double width, double progress, bool fromLeft);

} // namespace platform::host::FlipPainter
