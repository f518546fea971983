// Draws a view tree with Cairo: background colours, the pictures presented into GL layers, image
// views and buttons (image or title, pressed look). The compositor calls it for the key window and for
// the inside of a flipping view; it keeps Cairo copies of the images it has drawn.
#pragma once

#include "platform/coregraphics/CGImage.h"
#include "platform/host/Cairo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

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

    // A Cairo surface of the image's pixels (premultiplied RGBA turned into Cairo's ARGB32), kept
    // while the image lives.
    cairo_surface_t* SurfaceFor(const CGImageRef& image);
    // Drops the copies of images that are gone.
    void Prune();

private:
    void DrawLayerContents(cairo_t* cairo, UIView& view, CAEAGLLayer& layer);
    void DrawImageView(cairo_t* cairo, UIImageView& view);
    void DrawButton(cairo_t* cairo, UIButton& button);

    struct ImageCopy {
        std::weak_ptr<CGImage> image;
        CairoSurface surface;
    };
    struct LayerCopy {
        std::weak_ptr<CAEAGLLayer> layer;
        std::uint64_t generation = 0;
        CairoSurface surface;
    };
    std::map<const CGImage*, ImageCopy> images;
    std::map<const CAEAGLLayer*, LayerCopy> layers;
    Interceptor interceptor;
};

} // namespace platform::host
