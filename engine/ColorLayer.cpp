// The colour layer's arrays and its flat-coloured draw; blending switches to source alpha only for a
// translucent colour and back to the engine's resting pair afterwards.
#include "engine/ColorLayer.h"

#include "engine/Director.h"
#include "engine/support/GLES.h"

namespace Limelight {

// Delegates twice: black, then the window size read from the director.
ColorLayer::ColorLayer()
    : ColorLayer(Base::Color::Black()) {}

ColorLayer::ColorLayer(Base::Color color)
    : ColorLayer(color, Director::Shared().WinSize().width, Director::Shared().WinSize().height) {}

// The size goes first so the quad's vertices exist before the colour is applied; the two are
// independent arrays.
ColorLayer::ColorLayer(Base::Color color, float width, float height) {
    SetContentSize({width, height});
    SetColor(color);
}

void ColorLayer::SetColor(Base::Color value) {
    color = value;
    UpdateColor();
}

// Every vertex gets the same colour, so the quad is flat. The array is built locally and assigned
// to the drawn member as a whole.
void ColorLayer::UpdateColor() {
    const Base::Color c = color;
    std::array<std::uint8_t, 16> colors{};
    for (std::size_t vertex = 0; vertex < 4; ++vertex) {
        colors[vertex * 4 + 0] = c.r;
        colors[vertex * 4 + 1] = c.g;
        colors[vertex * 4 + 2] = c.b;
        colors[vertex * 4 + 3] = c.a;
    }
    squareColors = colors;
}

void ColorLayer::SetContentSize(platform::CGSize value) {
    // Rewritten on every call, even for an unchanged size, before Node stores the size.
    squareVertices = std::array<float, 8>{0, 0, value.width, 0, 0, value.height, value.width, value.height};
    Node::SetContentSize(value);
}

void ColorLayer::Draw() {
    glVertexPointer(2, GL_FLOAT, 0, squareVertices->data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, squareColors->data());
    glEnableClientState(GL_COLOR_ARRAY);
    // Only an alpha below 255 needs source-alpha blending. The pair restored afterwards is the one
    // Director::SetAlphaBlending sets, so later nodes draw with the director's default.
    const bool translucent = color->a != 255;
    if (translucent) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (translucent) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Both arrays are disabled so that a later draw which does not set its own arrays does not
    // read this layer's pointers.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

} // namespace Limelight
