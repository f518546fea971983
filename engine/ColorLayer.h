// A layer drawn as one solid quad of its colour, from (0, 0) to its content size in its own coordinates.
// The application's gadget layers derive from it.
#pragma once

#include "engine/Layer.h"
#include "engine/base/Color.h"

#include <array>
#include <cstdint>

namespace Limelight {

class ColorLayer : public Layer {
public:
    // Opaque black over the whole window.
    ColorLayer();
    // The two constructors without a size read Director::WinSize, so the director must be attached.
    explicit ColorLayer(Base::Color color);
    ColorLayer(Base::Color color, float width, float height);

    // The alpha also decides the blending of the draw. There is no getter.
    void SetColor(Base::Color value);

    // Rewrites the quad's vertices every time, then stores the size as a node does.
    void SetContentSize(platform::CGSize value) override;
    platform::CGSize ContentSize() const override { return Node::ContentSize(); }

    void Draw() override;

private:
    void UpdateColor();

    // Handed to GL as tightly packed client arrays: r, g, b, a per vertex, and x, y per vertex in
    // triangle-strip order (0, 0), (w, 0), (0, h), (w, h).
    Drawn<std::array<std::uint8_t, 16>> squareColors;
    Drawn<std::array<float, 8>> squareVertices;
    Drawn<Base::Color> color;
};

} // namespace Limelight
