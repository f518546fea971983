// Draws the alert that is up in the phone's classic look: the screen dimmed, a rounded translucent
// dark-blue box with a light border, the title in bold, the wrapped message and one rounded button.
#pragma once

#include <cairo.h>

namespace platform {
class UIAlertView;
}

namespace platform::host::AlertPainter {

void Draw(cairo_t* cairo, const UIAlertView& alert);

} // namespace platform::host::AlertPainter
