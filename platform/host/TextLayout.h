// Text on the screen: wrapped, centred paragraphs in DejaVu Sans through Pango, measured and drawn the
// same way so that an alert's layout (UIAlertView's text measure) matches what is drawn.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <cairo.h>

#include <string>

namespace platform::host::TextLayout {

enum class Weight { Regular, Bold };

// The height of `text` wrapped to `width` points at `fontSize` points.
float Measure(const std::string& text, float width, float fontSize, Weight weight = Weight::Regular);
// Draws `text` wrapped to the width of `box`, each line centred, from the box's top.
void Draw(cairo_t* cairo, const std::string& text, CGRect box, float fontSize, Weight weight, UIColor colour);

} // namespace platform::host::TextLayout
