// Draws a view tree with Cairo: background colours, the pictures presented into GL layers, image
// views and buttons (image or title, pressed look). The compositor calls it for the key window and for
// the inside of a flipping view; it keeps Cairo copies of the images it has drawn.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/host/Cairo.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class UIView;
class UIButton;
class UIImageView;
class CAEAGLLayer;
} // namespace platform

namespace platform::host {

class ViewPainter {
public:
    // Given a view about to be drawn, may draw it in its own way and return true (a flip in progress).
    using Interceptor = std::function<bool(cairo_t* cairo, UIView& view)>;
    void SetInterceptor(Interceptor value) { interceptor = std::move(value); }

    // Draws `view` and its visible subviews; Cairo's user space is the superview's coordinates.
    void DrawTree(cairo_t* cairo, UIView& view);
    // Draws what `view` shows and its subviews in the view's own bounds coordinates, without consulting
    // the interceptor for `view` itself.
    void DrawContents(cairo_t* cairo, UIView& view);

    // The topmost view of the tree under `root` (drawn with DrawTree at the origin) whose presented GL
    // picture, opaque, covers the whole of `area` from (0, 0); null if none does.
    UIView* OpaqueCover(UIView& root, CGSize area);
    // Until cleared, drawing leaves out what lies wholly beneath `view`'s picture: whatever is drawn
    // before it and its own background. CoverDrawn tells whether the picture was then drawn.
    void SetCover(UIView* view, CGSize area);
    bool CoverDrawn() const { return coverDrawn; }

    // A Cairo surface of the image's pixels (premultiplied RGBA turned into Cairo's ARGB32), kept
    // while the image lives.
    cairo_surface_t* SurfaceFor(const CGImageRef& image);
    // Drops the copies of images that are gone.
    void Prune();

private:
    bool DrawLayerContents(cairo_t* cairo, UIView& view, CAEAGLLayer& layer);
    void FindCover(UIView& view, CGPoint offset, CGSize area, UIView*& found);
    void DrawImageView(cairo_t* cairo, UIImageView& view);
    void DrawButton(cairo_t* cairo, UIButton& button);

    struct ImageCopy {
        std::weak_ptr<CGImage> image;
        CairoSurface surface;
    };
    // A Cairo surface over a layer's own pixel words (rows bottom first, so the surface runs up through
    // them), remade when the layer's buffer moves or changes size and used only under the layer's lock.
    struct LayerView {
        std::weak_ptr<CAEAGLLayer> layer;
        const std::uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        CairoSurface surface;
    };
    std::map<const CGImage*, ImageCopy> images;
    std::map<const CAEAGLLayer*, LayerView> layers;
    Interceptor interceptor;
    // The subviews being walked at each depth of DrawContents: a copy (the interceptor runs foreign
    // code), kept so that a steady composition allocates nothing. A deque keeps the outer depths' lists
    // in place while a deeper one is added.
    std::deque<std::vector<std::shared_ptr<UIView>>> childLists;
    std::size_t depth = 0;
    UIView* cover = nullptr;
    CGSize coverArea;
    bool beneathCover = false;
    bool coverDrawn = false;
};

} // namespace platform::host
